#pragma once
// Certificates for tests of HTTPS, made with the openssl command line.
#include "tests/support/ExternalTools.hpp"

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

// Test certificates made with the openssl command line: a trusted test CA with a
// server certificate for 127.0.0.1 and one for another name, and a second CA
// nobody trusts with its own certificate for 127.0.0.1.
class TestCertificates {
public:
    bool Make()
    {
        const std::string ext = dir_.File("ip.ext");
        const std::string otherExt = dir_.File("name.ext");
        WriteBinaryFile(ext, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                             "extendedKeyUsage=serverAuth\n");
        WriteBinaryFile(otherExt, "subjectAltName=DNS:elsewhere.example\nbasicConstraints=CA:FALSE\n"
                                  "extendedKeyUsage=serverAuth\n");
        return MakeCa("ca") && MakeCa("rogue-ca") && MakeServer("server", "ca", ext) &&
               MakeServer("wrong-name", "ca", otherExt) && MakeServer("rogue", "rogue-ca", ext);
    }
    std::string Pem(const std::string& name) const { return dir_.File(name + ".pem"); }
    std::string Key(const std::string& name) const { return dir_.File(name + ".key"); }

private:
    bool Run(const std::string& command)
    {
        const CommandResult r = RunCommand(command + " 2>&1");
        if (r.exitCode != 0)
            ADD_FAILURE() << "openssl failed: " << command << "\n" << r.output;
        return r.exitCode == 0;
    }
    static std::string NewKey(const std::string& key)
    {
        return "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + key;
    }
    bool MakeCa(const std::string& name)
    {
        return Run("openssl req -x509 " + NewKey(Key(name)) + " -out " + Pem(name) + " -days 2 -subj /CN=" + name +
                   " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    }
    bool MakeServer(const std::string& name, const std::string& ca, const std::string& ext)
    {
        const std::string csr = dir_.File(name + ".csr");
        return Run("openssl req -new " + NewKey(Key(name)) + " -out " + csr + " -subj /CN=" + name) &&
               Run("openssl x509 -req -in " + csr + " -CA " + Pem(ca) + " -CAkey " + Key(ca) +
                   " -CAcreateserial -days 2 -extfile " + ext + " -out " + Pem(name));
    }

    TempDir dir_;
};

} // namespace TestSupport
