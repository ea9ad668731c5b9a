// What a capture over the stand-in portal needs beside the portal itself: a
// private folder for the restore token, gone with the object, and the
// options that reach the fake and keep the token there.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "FakePortal.h"
#include "hosts/portal/PortalCapture.h"

namespace portal_test {

class TokenFolder {
public:
    TokenFolder() {
        char pattern[] = "/tmp/skyrift-token.XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TokenFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TokenFolder(const TokenFolder&) = delete;
    TokenFolder& operator=(const TokenFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// `tokenFile` is relative to the folder.
inline platform::portal::PortalCaptureOptions FakePortalOptions(FakePortal& fake, const TokenFolder& folder,
                                                                const std::string& tokenFile = "state/token") {
    platform::portal::PortalCaptureOptions options;
    options.connect = [&fake] { return fake.Connect(); };
    options.tokenPath = folder.Path() + "/" + tokenFile;
    return options;
}

}  // namespace portal_test
