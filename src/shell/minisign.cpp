/*
 * Checks a minisign signature in two steps: one signature must fit the BLAKE2b hash of the
 * package, and a second must fit the first signature together with the trusted comment.
 * `read_tagged` splits both the key and the signature, and `is_signed` does both checks with the
 * same key. The comment is given back only after both have passed.
 */
#include "shell/minisign.hpp"

#include "support/text.hpp"

#include <sodium.h>

namespace vesk_core::shell {
namespace {

// A key and a signature both begin with two letters for the algorithm and eight bytes that name the key.
constexpr std::size_t algorithm_size = 2;
constexpr std::size_t key_id_size = 8;

struct Tagged {
    std::string algorithm;
    std::string key_id;
    std::string value;
};

const unsigned char* raw(std::string_view bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

unsigned char* raw_buffer(std::string& bytes) {
    return reinterpret_cast<unsigned char*>(bytes.data());
}

// Empty when the text is not base64.
std::string from_base64(std::string_view text) {
    std::string bytes(text.size(), 0);
    std::size_t size = 0;
    // Nothing is skipped and no end pointer is passed, so a stray space or other trailing
    // character makes the whole decoding fail.
    if (text.empty() || sodium_base642bin(raw_buffer(bytes), bytes.size(), text.data(), text.size(), nullptr,
                                          &size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return "";
    return bytes.substr(0, size);
}

// The line after a file's untrusted comment.
std::optional<Tagged> read_tagged(const std::vector<std::string_view>& lines, std::size_t value_size) {
    auto bytes = lines.size() < 2 ? "" : from_base64(lines[1]);
    // The exact length makes the cuts below fit: 2 + 8 + 32 = 42 bytes for a key, 2 + 8 + 64 = 74
    // for a signature.
    if (bytes.size() != algorithm_size + key_id_size + value_size)
        return std::nullopt;
    return Tagged{bytes.substr(0, algorithm_size), bytes.substr(algorithm_size, key_id_size),
                  bytes.substr(algorithm_size + key_id_size)};
}

std::string blake2b(std::string_view bytes) {
    std::string hash(crypto_generichash_BYTES_MAX, 0);
    crypto_generichash(raw_buffer(hash), hash.size(), raw(bytes), bytes.size(), nullptr, 0);
    return hash;
}

bool is_signed(std::string_view message, std::string_view signature, const Tagged& key) {
    // libsodium reads a fixed 64 bytes from the signature's pointer, so the length has to be
    // checked first.
    return signature.size() == crypto_sign_BYTES &&
           crypto_sign_verify_detached(raw(signature), raw(message), message.size(), raw(key.value)) == 0;
}

} // namespace

Result<std::string> verify_signature(std::string_view bytes, std::string_view signature,
                                     std::string_view public_key) {
    constexpr std::string_view comment_prefix = "trusted comment: ";
    // A repeated call gives 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        return fail("signatures can't be checked on this computer");
    auto key_file = from_base64(public_key);
    auto key = read_tagged(split_lines(key_file), crypto_sign_PUBLICKEYBYTES);
    if (!key || key->algorithm != "Ed")
        return fail("this build's public key is not a minisign key");

    auto lines = split_lines(signature);
    auto of_file = read_tagged(lines, crypto_sign_BYTES);
    // "ED" signs the file's hash, which is what minisign does unless it is told otherwise.
    if (!of_file || of_file->algorithm != "ED" || lines.size() < 4 || !lines[2].starts_with(comment_prefix))
        return fail("the signature can't be read");
    if (of_file->key_id != key->key_id)
        return fail("the package was signed with another key");

    std::string comment(lines[2].substr(comment_prefix.size()));
    // The second signature covers the 64 raw bytes of the first and then the comment without its
    // prefix, which ties the comment to this package.
    if (!is_signed(blake2b(bytes), of_file->value, *key) ||
        !is_signed(of_file->value + comment, from_base64(lines[3]), *key))
        return fail("the package doesn't match its signature");
    return comment;
}

} // namespace vesk_core::shell
