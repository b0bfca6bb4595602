#pragma once

// Stand-in for the phone's system fonts and text drawing.
// Replaces: font lookup by name (installed and bundled fonts), the system font, measuring
//   text within a box with word wrapping, and drawing it filled or stroked into an RGBA
//   bitmap.
// Supports: a font file named directly (looked up through FileUtils) or an installed
//   family found with fontconfig; DejaVu Sans as the system font; FreeType glyphs with
//   kerning; line breaks at "\n", word wrapping at spaces (a word longer than the box is
//   broken between characters); left, centre and right alignment; strokes with round
//   joins; premultiplied RGBA output.
// Does not support: complex scripts (shaping, bidirectional text), font fallback per
//   character (a glyph the face lacks draws as its missing-glyph box), bold or italic
//   synthesis.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stage {

class SystemFont {
public:
    enum class HAlign { Left, Center, Right };

    struct Canvas {
        unsigned char* rgba;  // premultiplied, rows top first
        int width;
        int height;
    };

    struct Glyph {
        unsigned int index;
        float x;  // pen position from the start of the line, pixels
    };
    struct Line {
        std::vector<Glyph> glyphs;
        float width = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        float width = 0;
        float height = 0;
        float lineHeight = 0;
        float ascender = 0;
    };

    SystemFont();
    ~SystemFont();
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    // A font named `fontName` (a path's last component without its extension names a
    // family), else the system font; `size` in pixels. False when not even the system
    // font can be loaded.
    bool load(const std::string& fontName, float size);
    // The file load() chose.
    const std::string& fontFile() const { return _file; }

    // Breaks UTF-8 text into lines no wider than maxWidth pixels.
    Layout layout(const char* utf8, float maxWidth) const;

    // Draws the laid-out text into the canvas within a box whose top-left corner is
    // (left, top) and whose width is boxWidth; colours are 0..1, alpha 1.
    void drawFill(Canvas& canvas, const Layout& layout, float left, float top, float boxWidth, HAlign align,
                  float r, float g, float b) const;
    // The outline of the glyphs with a pen `strokeSize` pixels wide.
    void drawStroke(Canvas& canvas, const Layout& layout, float left, float top, float boxWidth, HAlign align,
                    float strokeSize, float r, float g, float b) const;

    // The font file of an installed family, or "" when fontconfig knows none by that name.
    static std::string findInstalledFamily(const std::string& family);
    // The system font's file (DejaVu Sans), or "".
    static std::string systemFontFile();

private:
    struct Face;
    void draw(Canvas& canvas, const Layout& layout, float left, float top, float boxWidth, HAlign align,
              float strokeSize, float r, float g, float b) const;

    // Shared with the other fonts of this thread of the same file and size.
    std::shared_ptr<Face> _face;
    std::string _file;
    float _size = 0;
};

}  // namespace stage
