/*
 * Wraps one LibTomCrypt RSA key for PSS signatures over an MD5 digest. Create registers the math,
 * hash and random descriptors once per process and then imports the DER key. Sign and Verify look
 * up the MD5 and sprng indexes by name on each call and hash the data before the RSA step. The
 * destructor frees the key only if the import succeeded.
 */
#include "base/crypto/RsaSign.h"

#include <cstring>

#include "base/crypto/Md5.h"

namespace {

constexpr unsigned long kSaltLength = 8;
constexpr unsigned long kDigestLength = kMd5DigestLength;
// This is the size in bytes of the buffer Sign hands the library. Sign then shrinks the output to
// the length the library reports.
constexpr unsigned long kSignatureCapacity = 1024;

// Once per process: version files are checked on worker threads too, and writing the
// math descriptor while another thread verifies with it would be a data race.
void RegisterDescriptors() {
    static const bool registered = [] {
        ltc_mp = ltm_desc;
        register_hash(&md5_desc);
        register_prng(&sprng_desc);
        return true;
    }();
    (void)registered;
}

}  // namespace

RsaSign::RsaSign() { std::memset(&key_, 0, sizeof key_); }

RsaSign::~RsaSign() {
    if (imported_) rsa_free(&key_);
}

RefPtr<RsaSign> RsaSign::Create(const void* keyBytes, std::size_t length) {
    RegisterDescriptors();
    RefPtr<RsaSign> sign(new RsaSign());
    if (!keyBytes || length == 0 ||
        rsa_import(static_cast<const unsigned char*>(keyBytes), static_cast<unsigned long>(length), &sign->key_) !=
            CRYPT_OK) {
        // The RefPtr drops the object here while imported_ is still false, so the destructor skips
        // rsa_free.
        return nullptr;
    }
    sign->imported_ = true;
    return sign;
}

bool RsaSign::Verify(const void* data, std::size_t length, const void* signature, std::size_t signatureLength) {
    const int hashIndex = find_hash("md5");
    unsigned char digest[kDigestLength];
    if (hashIndex < 0 || !signature || signatureLength == 0 || !Md5Digest(data, length, digest)) return false;
    // A CRYPT_OK result only means the check ran; valid says whether the signature matched, so
    // both must hold.
    int valid = 0;
    const int result = rsa_verify_hash_ex(static_cast<const unsigned char*>(signature),
                                          static_cast<unsigned long>(signatureLength), digest, kDigestLength,
                                          LTC_PKCS_1_PSS, hashIndex, kSaltLength, &valid, &key_);
    return result == CRYPT_OK && valid != 0;
}

bool RsaSign::Sign(const void* data, std::size_t length, ByteVector& out) {
    const int hashIndex = find_hash("md5");
    const int prngIndex = find_prng("sprng");
    unsigned char digest[kDigestLength];
    if (hashIndex < 0 || prngIndex < 0 || !Md5Digest(data, length, digest)) return false;
    out.Resize(kSignatureCapacity);
    unsigned long produced = kSignatureCapacity;
    if (rsa_sign_hash_ex(digest, kDigestLength, out.Data(), &produced, LTC_PKCS_1_PSS, nullptr, prngIndex, hashIndex,
                         kSaltLength, &key_) != CRYPT_OK) {
        return false;
    }
    out.Resize(produced);
    return true;
}
