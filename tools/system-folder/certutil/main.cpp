// certutil.exe of the stand-in system folder: only `certutil -hashfile <file>
// SHA256`, answered in the layout the system's own gives (the name line, the
// hash in lower-case hexadecimal, the closing line; CR LF line ends). Anything
// else is refused with a non-zero exit. Windows paths are used with "\" read
// as "/".
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], "-hashfile") != 0 || strcasecmp(argv[3], "SHA256") != 0) {
        std::fputs("certutil.exe: only -hashfile <file> SHA256 is known\n", stderr);
        return 2;
    }
    std::string path = argv[2];
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fputs("CertUtil: -hashfile command FAILED: 0x80070002 (WIN32: 2 ERROR_FILE_NOT_FOUND)\r\n"
                   "CertUtil: The system cannot find the file specified.\r\n",
                   stdout);
        return 2;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    unsigned char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        EVP_DigestUpdate(context.get(), buffer, got);
    const bool readWhole = std::ferror(file) == 0;
    std::fclose(file);
    if (!readWhole) {
        std::fputs("CertUtil: -hashfile command FAILED: 0x8007001e (WIN32: 30 ERROR_READ_FAULT)\r\n", stdout);
        return 2;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::printf("SHA256 hash of %s:\r\n", argv[2]);
    for (unsigned int k = 0; k < length; ++k)
        std::printf("%02x", digest[k]);
    std::fputs("\r\nCertUtil: -hashfile command completed successfully.\r\n", stdout);
    return 0;
}
