// SHA-256 on Windows: the system's CNG provider (bcrypt), one hash object per computation.
#include "os/win32/WinHeader.h"

#include <bcrypt.h>

#include "os/SystemHash.h"

namespace os {

namespace {

class CngSha256 final : public Sha256 {
public:
    CngSha256() {
        ok = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
             BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    }
    ~CngSha256() override {
        if (hash) BCryptDestroyHash(hash);
        if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    bool Update(const void* data, size_t size) override {
        // CNG takes at most 4 GiB in one call.
        const auto* bytes = static_cast<const unsigned char*>(data);
        while (ok && size > 0) {
            const ULONG part = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
            ok = BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes), part, 0));
            bytes += part;
            size -= part;
        }
        return ok;
    }
    std::string Finish() override {
        unsigned char digest[32];
        if (!ok || !BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0))) return {};
        ok = false;  // a CNG hash object is finished once
        return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    bool Usable() const { return ok; }

private:
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;
};

}  // namespace

std::unique_ptr<Sha256> SystemSha256() {
    auto made = std::make_unique<CngSha256>();
    if (!made->Usable()) return nullptr;
    return made;
}

}  // namespace os
