
ô	

game.protogame"*
Item
id (