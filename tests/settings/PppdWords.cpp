#include "tests/settings/PppdWords.h"

#include <cctype>
#include <optional>

namespace settings_test {

namespace {

class PppdWordReader {
  public:
    explicit PppdWordReader(std::string_view text) : text_(text) {}

    std::optional<std::string> nextWord() {
        if (!skipToWord()) return std::nullopt;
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
        return word;
    }

  private:
    static bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static bool isOctal(char c) { return c >= '0' && c <= '7'; }

    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return text_[position_]; }

    // Skips white space, comments and joined lines; false at the end of the text.
    bool skipToWord() {
        while (!atEnd()) {
            const char c = peek();
            if (c == '#') {
                while (!atEnd() && peek() != '\n') ++position_;
            } else if (c == '\\' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n') {
                position_ += 2;
            } else if (isSpace(c)) {
                ++position_;
            } else {
                return true;
            }
        }
        return false;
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
                    value = value * 16 + std::stoi(std::string(1, peek()), nullptr, 16);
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

std::vector<std::string> pppdWords(std::string_view text) {
    PppdWordReader reader(text);
    std::vector<std::string> words;
    while (auto word = reader.nextWord()) words.push_back(std::move(*word));
    return words;
}

}  // namespace settings_test
