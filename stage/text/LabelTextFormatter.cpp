/*
 * Places the letters of an atlas label, wraps long lines and aligns them, with all state held in
 * the label. createStringSprites walks the text with a pen, records the letters and sets the
 * content size. multilineText reads those positions to decide where line feeds go and rewrites the
 * text, so the positions are outdated until createStringSprites runs again. alignText then moves
 * the recorded letters line by line. Entry i of _lettersInfo must match unit i of the text, line
 * feeds included, and _limitShowCount bounds the entries in use.
 */
#include "stage/text/LabelTextFormatter.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/scene/Director.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/Label.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace stage {

namespace {

void append(std::vector<char16_t>& to, const std::vector<char16_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The letter at i as the log shows it: the whole character in UTF-8, so the log stays
// UTF-8 text. A surrogate pair is one letter, named at its first half (empty at the
// second, already named); a half without its partner has no UTF-8 form and is named by
// its code point.
std::string letterForLog(const std::u16string& text, size_t i) {
    const char16_t c = text[i];
    // U+1F600 is stored as D83D DE00: the index of D83D yields the whole character, that of DE00
    // an empty string, so a missing character is logged once.
    if (isLowSurrogate(c) && i > 0 && isHighSurrogate(text[i - 1])) return std::string();
    std::u16string letter(1, c);
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) letter += text[i + 1];
    std::string utf8;
    if (StringUtils::UTF16ToUTF8(letter, utf8)) return utf8;
    char codePoint[16];
    std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(c));
    return codePoint;
}

}  // namespace

bool LabelTextFormatter::createStringSprites(Label* label) {
    // Cleared before the empty-text return, so no entries from an earlier layout count as in use.
    label->_limitShowCount = 0;
    const std::u16string& text = label->_currentUTF16String;
    const int length = static_cast<int>(text.length());
    if (length == 0) return false;

    const float scale = Director::getInstance()->getContentScaleFactor();
    const float lineHeight = label->_commonLineHeight;
    const float blockHeight = lineHeight * static_cast<float>(label->_currNumLines);
    unsigned int totalHeight = blockHeight > 0 ? static_cast<unsigned int>(blockHeight) : 0;

    int nextFontPositionY = 0;
    if (label->_labelHeight > 0) {
        const float labelHeight = scale * static_cast<float>(label->_labelHeight);
        if (static_cast<float>(totalHeight) > labelHeight && lineHeight > 0) {
            // Only whole lines that fit.
            const int numLines = static_cast<int>(labelHeight / lineHeight);
            // With a height of 100, a line height of 30 and five lines, 150 is too much; three
            // lines fit and the block becomes 90.
            totalHeight = static_cast<unsigned int>(lineHeight * static_cast<float>(numLines));
        }
        // The pen starts at the top of the text block, measured up from the label's bottom. Height
        // 100 and block 90 give 100 for TOP, 95 for CENTER and 90 for BOTTOM.
        switch (label->_vAlignment) {
            case TextVAlignment::TOP: nextFontPositionY = static_cast<int>(labelHeight); break;
            case TextVAlignment::CENTER:
                nextFontPositionY = static_cast<int>((labelHeight + static_cast<float>(totalHeight)) * 0.5f);
                break;
            case TextVAlignment::BOTTOM: nextFontPositionY = static_cast<int>(totalHeight); break;
        }
    } else {
        nextFontPositionY = static_cast<int>(totalHeight);
    }

    const bool clip = label->_currentLabelType == LabelKind::TRUETYPE && label->_clipEnabled;
    const std::vector<int>& kernings = label->_horizontalKernings;
    FontAtlas* atlas = label->_fontAtlas;
    FontLetterDefinition definition;
    bool firstLetterInLine = true;
    int nextFontPositionX = 0;
    int lineIndex = 0;
    int longestLine = 0;
    int clipTop = 0;
    int clipBottom = 0;
    int charAdvance = 0;
    bool lastLetterValid = false;

    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i];
        int charXOffset = -1;
        int charYOffset = -1;
        charAdvance = -1;
        if (atlas->getLetterDefinitionForChar(c, definition)) {
            charXOffset = static_cast<int>(definition.offsetX);
            charYOffset = static_cast<int>(definition.offsetY);
            charAdvance = definition.advance;
        }
        lastLetterValid = definition.isValid;

        if (c == u'\n') {
            label->recordPlaceholderInfo(i);
            // From 95 with lines of 30 the pen goes to 65, 35 and then 5; 5 is less than a line,
            // so the loop ends after three lines.
            nextFontPositionY = static_cast<int>(static_cast<float>(nextFontPositionY) - lineHeight);
            // The next line would fall below the label's bottom: the rest is not placed.
            if (static_cast<float>(nextFontPositionY) < lineHeight) break;
            nextFontPositionX = 0;
            lineIndex++;
            firstLetterInLine = true;
            continue;
        }

        // clipTop becomes the smallest top offset in the first line. clipBottom starts afresh on
        // each line, so it ends as the smallest bottomClip of the last line that has a letter with
        // height.
        if (clip && definition.height > 0) {
            if (firstLetterInLine) {
                clipTop = lineIndex != 0 ? clipTop : charYOffset;
                clipBottom = definition.bottomClip;
            } else {
                clipBottom = std::min(clipBottom, definition.bottomClip);
            }
            if (lineIndex == 0) clipTop = std::min(clipTop, charYOffset);
            firstLetterInLine = false;
        }

        const int kerning = static_cast<size_t>(i) < kernings.size() ? kernings[i] : 0;
        // The pen and offsets are pixels, positions are points. Y grows upwards, so the top offset
        // is subtracted: pen 95, offset 5 and scale 2 give 45.
        const Vec2 position(static_cast<float>(charXOffset + nextFontPositionX + kerning) / scale,
                            static_cast<float>(nextFontPositionY - charYOffset) / scale);
        label->recordLetterInfo(position, definition, i);

        if (definition.isValid) {
            // The sum is cut to whole pixels after each letter: from 40 with advance 10, kerning
            // -1 and additional kerning 0.5 the pen moves to 49.
            nextFontPositionX = static_cast<int>(static_cast<float>(nextFontPositionX) + label->_additionalKerning +
                                                 static_cast<float>(kerning + charAdvance));
            longestLine = std::max(longestLine, nextFontPositionX);
        } else {
            const std::string letter = letterForLog(text, static_cast<size_t>(i));
            if (!letter.empty())
                log("WARNING: can't find letter definition in font file for letter: %s", letter.c_str());
        }
    }

    // The last letter's cell may reach beyond its advance. (A last character without a
    // letter, such as a closing line feed, adds nothing.)
    float width = static_cast<float>(longestLine);
    // If the last letter ends the longest line at 120, with advance 10 and a width of 7 points at
    // scale 2, its 14 pixels replace the advance and the width is 124.
    if (lastLetterValid && static_cast<float>(charAdvance) < scale * definition.width)
        width = static_cast<float>(longestLine - charAdvance) + scale * definition.width;

    float height = static_cast<float>(totalHeight);
    if (label->_labelHeight > 0) height = scale * static_cast<float>(label->_labelHeight);

    if (clip) {
        // The margins are cut to whole points: 4 + 3 pixels at scale 2 make 3 points, so 6 pixels
        // come off the height. The letters then move down by the bottom margin.
        height -= scale * static_cast<float>(static_cast<int>(static_cast<float>(clipTop + clipBottom) / scale));
        for (int i = 0; i < label->_limitShowCount; ++i)
            label->_lettersInfo[i].position.y -= static_cast<float>(clipBottom) / scale;
    }

    label->setContentSize(Size(width / scale, height / scale));
    return true;
}

// Finished text gathers in result and the current word in word, so a word can still move to the
// next line whole. j counts the letters handled and skip the entries passed over; their sum k is
// the index into text and letters. Line widths are differences between the positions of the first
// pass.
bool LabelTextFormatter::multilineText(Label* label) {
    const int limit = label->_limitShowCount;
    const float scaleX = label->getScaleX();
    const float lineWidth = static_cast<float>(label->_maxLineWidth);
    const bool breakWithoutSpaces = label->_lineBreakWithoutSpaces;
    const std::u16string& text = label->_currentUTF16String;
    const std::vector<Label::LetterInfo>& letters = label->_lettersInfo;

    std::vector<char16_t> result;
    std::vector<char16_t> word;
    bool startOfWord = false;
    float startOfWordX = -1;
    bool startOfLine = false;
    float startOfLineX = -1;

    int skip = 0;
    for (int j = 0; j + skip < limit;) {
        int k = j + skip;
        // Letters without a definition are dropped; a line feed ends the word and the line.
        while (k < limit && !letters[k].definition.isValid) {
            if (text[k] == u'\n') {
                StringUtils::trimUTF16Vector(word);
                word.push_back(u'\n');
                append(result, word);
                word.clear();
                startOfWord = startOfLine = false;
                startOfWordX = startOfLineX = -1;
            }
            ++skip;
            k = j + skip;
        }
        if (k >= limit) break;

        const char16_t c = text[k];
        // The node's x scale is included, so the limit applies to the text as it appears.
        const float letterX = scaleX * letters[k].position.x;
        if (!startOfWord) {
            startOfWordX = letterX;
            startOfWord = true;
        }
        if (!startOfLine) {
            // The word's start, not this letter's: when a whole word has moved down, the new line
            // began with it. A word starting at 120 gives 120 even if this letter is at 140.
            startOfLineX = startOfWordX;
            startOfLine = true;
        }

        // Spaces close the word without a width check; they may hang over the limit.
        if (StringUtils::isUnicodeSpace(c)) {
            word.push_back(c);
            append(result, word);
            word.clear();
            startOfWord = false;
            startOfWordX = -1;
            ++j;
            continue;
        }

        if (!StringUtils::isCJKUnicode(c) && !word.empty() && StringUtils::isCJKUnicode(word.back())) {
            // A Latin word after CJK characters starts a word of its own.
            append(result, word);
            word.clear();
            word.push_back(c);
            startOfWord = false;
            startOfWordX = -1;
            ++j;
            continue;
        }

        const float right = scaleX * (letters[k].position.x + letters[k].size.width);
        if (right - startOfLineX > lineWidth) {
            if (breakWithoutSpaces || StringUtils::isCJKUnicode(c)) {
                if (word.empty() && letterX == startOfLineX) {
                    // Wider than the line on its own: it stands alone on its line.
                    word.push_back(c);
                    word.push_back(u'\n');
                    append(result, word);
                    word.clear();
                    ++j;
                } else {
                    // Break before the character; it starts the next line.
                    StringUtils::trimUTF16Vector(word);
                    if (word.empty()) StringUtils::trimUTF16Vector(result);
                    word.push_back(u'\n');
                    append(result, word);
                    word.clear();
                }
                // After a break before the character, j has not moved: the loop sees the character
                // again at the start of a line, where it fits or takes the stand-alone branch, so
                // it cannot repeat forever.
                startOfWord = false;
                startOfWordX = -1;
                startOfLine = false;
            } else {
                // Break at the last space: the word moves to the next line whole.
                word.push_back(c);
                // Spaces alone before the word would leave a blank line, so they are dropped. With
                // nothing before it, a word too wide gets no line feed and runs past the limit.
                if (StringUtils::getIndexOfLastNotChar16(result, u' ') == -1)
                    result.clear();
                else
                    StringUtils::trimUTF16Vector(result);
                if (!result.empty()) result.push_back(u'\n');
                startOfLine = false;
                ++j;
            }
            startOfLineX = -1;
            continue;
        }

        word.push_back(c);
        ++j;
    }
    append(result, word);

    label->_currentUTF16String.assign(result.begin(), result.end());
    // The next createStringSprites uses the line count for the block height and reads kernings by
    // text index, which the inserted feeds have shifted.
    label->computeStringNumLines();
    label->computeHorizontalKernings(label->_currentUTF16String);
    return true;
}

bool LabelTextFormatter::alignText(Label* label) {
    const Size& size = label->layoutSize();
    // A fixed width larger than the text widens the content first, so that lines are aligned
    // within the full box.
    if (static_cast<float>(label->_labelWidth) > size.width)
        label->setContentSize(Size(static_cast<float>(label->_labelWidth), size.height));
    const float contentWidth = label->layoutSize().width;

    const int limit = label->_limitShowCount;
    const std::u16string& text = label->_currentUTF16String;
    std::vector<Label::LetterInfo>& letters = label->_lettersInfo;

    int lineLength = 0;
    int charsBefore = 0;
    int lineNumber = 0;
    // Position `limit` is the end, also when the text was cut before its last unit.
    for (int ctr = 0; ctr <= limit; ++ctr) {
        const char16_t c = ctr < limit ? text[ctr] : u'\0';
        if (c != u'\n' && c != u'\0') {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // Letters plus line feeds before this line: with "ab", an empty line and "cd", the c is at
        // 2 + 2 = 4.
        const int first = charsBefore + lineNumber;
        // The right edge is that of the line's last letter; a last character missing
        // from the font hands over to the last letter before it.
        int last = first + lineLength - 1;
        while (last >= first && !letters[last].definition.isValid) --last;
        if (last >= first) {
            const float right = letters[last].position.x + letters[last].size.width;
            float shift = 0;
            // In a width of 200, a line ending at 120 shifts by 40 when centred and by 80 when
            // right-aligned.
            switch (label->_hAlignment) {
                case TextHAlignment::CENTER: shift = contentWidth / 2 - right / 2; break;
                case TextHAlignment::RIGHT: shift = contentWidth - right; break;
                case TextHAlignment::LEFT: break;
            }
            if (shift != 0) {
                for (int i = first; i < first + lineLength; ++i) letters[i].position.x += shift;
            }
        }
        charsBefore += lineLength;
        ++lineNumber;
        lineLength = 0;
    }
    return true;
}

}  // namespace stage
