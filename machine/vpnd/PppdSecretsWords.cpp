#include "machine/vpnd/PppdSecretsWords.h"

#include <cctype>
#include <optional>

namespace vpnd {

namespace {

struct Word {
    std::string text;
    bool beginsLine;  // a line feed came before it, outside any word
};

class PppdWordReader {
  public:
    explicit PppdWordReader(std::string_view text) : text_(text) {}

    std::optional<Word> nextWord() {
        const bool beginsLine = skipToWord();
        if (atEnd()) return std::nullopt;
        std::string word;
        char quote = 0;
        while (!atEnd()) {
            const char c = peek();
            if (c == '\\') {
                ++position_;
                if (atEnd()) break;
                if (peek() == '\n') {
                    ++position_;
                    continue;
                }
                word += escaped();
            } else if (quote != 0) {
                ++position_;
                if (c == quote) {
                    quote = 0;
                } else {
                    word += c;
                }
            } else if (c == '"' || c == '\'') {
                ++position_;
                quote = c;
            } else if (isSpace(c) || c == '#') {
                break;
            } else {
                ++position_;
                word += c;
            }
        }
        if (atEnd() && word.empty()) return std::nullopt;
        return Word{std::move(word), beginsLine};
    }

  private:
    static bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static bool isOctal(char c) { return c >= '0' && c <= '7'; }

    static int hexValue(char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0
                   ? c - '0'
                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    }

    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return text_[position_]; }

    // Skips white space, comments and joined lines up to the next word or the end of the text;
    // answers whether a line ended on the way.
    bool skipToWord() {
        bool lineEnded = false;
        while (!atEnd()) {
            const char c = peek();
            if (c == '#') {
                while (!atEnd() && peek() != '\n') ++position_;
            } else if (c == '\\' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n') {
                position_ += 2;
            } else if (isSpace(c)) {
                lineEnded = lineEnded || c == '\n';
                ++position_;
            } else {
                break;
            }
        }
        return lineEnded;
    }

    // The character of the escape that starts at the current position (after its backslash).
    char escaped() {
        const char c = peek();
        ++position_;
        switch (c) {
            case 'a':
                return '\a';
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 's':
                return ' ';
            case 't':
                return '\t';
            case 'x': {
                int value = 0;
                for (int digits = 0;
                     digits < 2 && !atEnd() && std::isxdigit(static_cast<unsigned char>(peek()));
                     ++digits) {
                    value = value * 16 + hexValue(peek());
                    ++position_;
                }
                return static_cast<char>(value);
            }
            default:
                break;
        }
        if (!isOctal(c)) return c;
        int value = c - '0';
        for (int digits = 1; digits < 3 && !atEnd() && isOctal(peek()); ++digits) {
            value = value * 8 + (peek() - '0');
            ++position_;
        }
        return static_cast<char>(value);
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

std::vector<SecretsEntry> pppdSecretsEntries(std::string_view text) {
    PppdWordReader reader(text);
    std::vector<SecretsEntry> entries;
    while (auto word = reader.nextWord()) {
        if (entries.empty() || word->beginsLine) entries.emplace_back();
        entries.back().push_back(std::move(word->text));
    }
    return entries;
}

}  // namespace vpnd
