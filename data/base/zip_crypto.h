#pragma once
// Traditional PKWARE encryption (ZipCrypto), with which the start-up archive's
// entries are encrypted: the key state, updated with each plaintext byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovk {

class ZipCryptoKeys {
public:
    explicit ZipCryptoKeys(std::string_view password);
    uint8_t Decrypt(uint8_t c) {
        uint8_t p = c ^ Stream();
        Update(p);
        return p;
    }
    uint8_t Encrypt(uint8_t p) {
        uint8_t c = p ^ Stream();
        Update(p);
        return c;
    }
    void Decrypt(uint8_t* data, size_t n) {
        for (size_t i = 0; i < n; ++i) data[i] = Decrypt(data[i]);
    }
    void Encrypt(uint8_t* data, size_t n) {
        for (size_t i = 0; i < n; ++i) data[i] = Encrypt(data[i]);
    }

private:
    uint8_t Stream() const {
        uint32_t t = (k2_ | 2) & 0xFFFF;
        return static_cast<uint8_t>(((t * (t ^ 1)) >> 8) & 0xFF);
    }
    void Update(uint8_t c);

    uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

}  // namespace tovk
