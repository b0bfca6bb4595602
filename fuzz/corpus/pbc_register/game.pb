
ô	

game.protogame"*
Item
id (Rid
name (	Rname"‚	
AllTypes
f_double (RfDouble
f_float (RfFloat
f_int64 (RfInt64
f_uint64 (RfUint64
f_int32 (RfInt32
	f_fixed64 (RfFixed64
	f_fixed32 (RfFixed32
f_bool (RfBool
f_string	 (	RfString!
f_item (2
.game.ItemRfItem
f_bytes (RfBytes
f_uint32 (RfUint32'
f_colour (2.game.ColourRfColour

f_sfixed32 (R	fSfixed32

f_sfixed64 (R	fSfixed64
f_sint32 (RfSint32
f_sint64 (RfSint64
r_int32 (RrInt32
r_string (	RrString!
r_item (2
.game.ItemRrItem'
r_colour (2.game.ColourRrColour
r_double (RrDouble
r_sint64 (RrSint64
p_int32 (BRpInt32
	p_fixed32 (BRpFixed32+
p_colour (2.game.ColourBRpColour*
inner (2.game.AllTypes.InnerRinner
d_int32( (:-7RdInt32 
d_string) (	:helloRdString.
d_colour* (2.game.Colour:GREENRdColour
d_double+ (:2.5RdDouble
d_bool, (:trueRdBool2
d_colour_first- (2.game.ColourRdColourFirst
d_bytes. (:a\001bRdBytesG
Inner
depth (Rdepth(
next (2.game.AllTypes.InnerRnext*/
Colour
RED	
GREEN
BLUEýÿÿÿÿÿÿÿÿ