// The screen-cast restore token, kept between runs so that the desktop asks
// the user once rather than at every rebuild. The token lets its holder start
// a screen cast without asking, so the file is the user's alone (0600 in a
// 0700 directory) and a file someone else could have written is ignored, as
// is a folder that is a symbolic link, someone else's, or writable by others.
#pragma once

#include <string>

namespace platform::portal {

class RestoreTokenStore {
public:
    explicit RestoreTokenStore(std::string path) : path_(std::move(path)) {}

    // $XDG_STATE_HOME (when absolute), else ~/.local/state, then
    // velmar-skyrift/screencast-restore-token; empty when neither is known.
    static std::string DefaultPath();

    // Empty when there is no usable token.
    std::string Load() const;
    // False when it could not be written; the old file is left as it was.
    bool Save(const std::string& token) const;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Tokens are short printable text; anything else is not ours.
bool IsPlausibleToken(const std::string& token);

}  // namespace platform::portal
