// Whether a text is valid JSON, strictly as the standard has it: UTF-8 throughout, no comments, nothing after
// the value. The fuzzers' oracle, apart from the parser that the program reads JSON with. Its branches follow
// what the program wrote and not the input, so they are kept out of the coverage that the fuzzer counts.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

// Only Clang counts coverage; the suite's own test of this reader is built with GCC too.
#if defined(__clang__)
#define VESK_NOT_COVERED __attribute__((no_sanitize("coverage")))
#else
#define VESK_NOT_COVERED
#endif

namespace vesk_core {

class JsonText {
public:
    VESK_NOT_COVERED static bool is_valid(std::string_view text) {
        JsonText reader(text);
        return reader.value() && reader.at_ == text.size();
    }

private:
    VESK_NOT_COVERED explicit JsonText(std::string_view text) : text_(text) {}

    VESK_NOT_COVERED bool more() const { return at_ < text_.size(); }
    VESK_NOT_COVERED unsigned char next() const { return static_cast<unsigned char>(text_[at_]); }

    VESK_NOT_COVERED bool take(char wanted) {
        if (!more() || text_[at_] != wanted)
            return false;
        ++at_;
        return true;
    }

    VESK_NOT_COVERED bool take_word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    VESK_NOT_COVERED void skip_space() {
        while (more() && (next() == ' ' || next() == '\t' || next() == '\n' || next() == '\r'))
            ++at_;
    }

    VESK_NOT_COVERED bool take_digits() {
        auto start = at_;
        while (more() && next() >= '0' && next() <= '9')
            ++at_;
        return at_ > start;
    }

    // With the space around it.
    VESK_NOT_COVERED bool value() {
        skip_space();
        if (!more())
            return false;
        bool read = false;
        switch (next()) {
        case '{':
            read = items('}', true);
            break;
        case '[':
            read = items(']', false);
            break;
        case '"':
            read = string();
            break;
        case 't':
            read = take_word("true");
            break;
        case 'f':
            read = take_word("false");
            break;
        case 'n':
            read = take_word("null");
            break;
        default:
            read = number();
        }
        skip_space();
        return read;
    }

    // A member's name and its colon, with the space around them.
    VESK_NOT_COVERED bool key() {
        skip_space();
        if (!string())
            return false;
        skip_space();
        return take(':');
    }

    // An object's members or an array's items, after the opening bracket.
    VESK_NOT_COVERED bool items(char closing, bool named) {
        ++at_;
        skip_space();
        if (take(closing))
            return true;
        do {
            if ((named && !key()) || !value())
                return false;
        } while (take(','));
        return take(closing);
    }

    // One that a double cannot hold is refused too, as readers refuse it.
    VESK_NOT_COVERED bool number() {
        auto start = at_;
        take('-');
        if (!take('0') && !take_digits())
            return false;
        if (take('.') && !take_digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!take_digits())
                return false;
        }
        return std::isfinite(std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr));
    }

    VESK_NOT_COVERED bool string() {
        if (!take('"'))
            return false;
        while (more()) {
            auto byte = next();
            ++at_;
            if (byte == '"')
                return true;
            if (byte < 0x20 || (byte == '\\' && !escape()) || (byte >= 0x80 && !rest_of_character(byte)))
                return false;
        }
        return false;
    }

    VESK_NOT_COVERED int hex_digits() {
        if (text_.size() - at_ < 4)
            return -1;
        int code = 0;
        for (int count = 0; count < 4; ++count) {
            auto digit = next();
            ++at_;
            code *= 16;
            if (digit >= '0' && digit <= '9')
                code += digit - '0';
            else if (digit >= 'a' && digit <= 'f')
                code += digit - 'a' + 10;
            else if (digit >= 'A' && digit <= 'F')
                code += digit - 'A' + 10;
            else
                return -1;
        }
        return code;
    }

    // After the backslash. A surrogate stands only in a pair, high then low.
    VESK_NOT_COVERED bool escape() {
        if (!more())
            return false;
        auto kind = next();
        ++at_;
        if (std::string_view("\"\\/bfnrt").find(static_cast<char>(kind)) != std::string_view::npos)
            return true;
        if (kind != 'u')
            return false;
        auto code = hex_digits();
        if (code >= 0xDC00 && code < 0xE000)
            return false;
        if (code >= 0xD800 && code < 0xDC00) {
            if (!take('\\') || !take('u'))
                return false;
            auto low = hex_digits();
            return low >= 0xDC00 && low < 0xE000;
        }
        return code >= 0;
    }

    // After the first byte: no overlong form, no surrogate, nothing past U+10FFFF.
    VESK_NOT_COVERED bool rest_of_character(unsigned char first) {
        int following = first >= 0xC2 && first < 0xE0   ? 1
                        : first >= 0xE0 && first < 0xF0 ? 2
                        : first >= 0xF0 && first < 0xF5 ? 3
                                                        : 0;
        if (following == 0)
            return false;
        unsigned char lowest = first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80;
        unsigned char highest = first == 0xED ? 0x9F : first == 0xF4 ? 0x8F : 0xBF;
        for (int count = 0; count < following; ++count) {
            if (!more() || next() < lowest || next() > highest)
                return false;
            ++at_;
            lowest = 0x80;
            highest = 0xBF;
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace vesk_core

#undef VESK_NOT_COVERED
