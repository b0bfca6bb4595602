// Anchor so the platform library exists before its first class lands.
namespace stage::detail { int platformAreaAnchor = 0; }
