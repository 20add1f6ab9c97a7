// SHA-256 on POSIX: nettle, the system's crypto library (Debian's nettle-dev).
#include <nettle/sha2.h>

#include "os/SystemHash.h"

namespace os {

namespace {

class NettleSha256 final : public Sha256 {
public:
    NettleSha256() { sha256_init(&context); }
    // Never reports failure, since nettle's update returns nothing.
    bool Update(const void* data, size_t size) override {
        sha256_update(&context, size, static_cast<const uint8_t*>(data));
        return true;
    }
    // Returns the 32 raw digest bytes (SHA256_DIGEST_SIZE), not hex text.
    std::string Finish() override {
        uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&context, sizeof digest, digest);
        return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
    }

private:
    sha256_ctx context;
};

}  // namespace

std::unique_ptr<Sha256> SystemSha256() { return std::make_unique<NettleSha256>(); }

}  // namespace os
