#include "install/PlainTarget.h"

namespace install {

InstallResult CheckPlainTarget(os::Os& sys, const std::string& gameFolder, const std::string& name,
                               std::string& detail, std::string* link) {
    std::string where;
    switch (os::KindBelow(sys, gameFolder, name, where)) {
        case os::PathKind::Link: {
            // Names that reach here have no empty components: the link is a prefix of name.
            const std::string part = name.substr(0, where.size() - gameFolder.size() - 1);
            detail = name + " (" + part + " is a link)";
            if (link) *link = part;
            return InstallResult::UnsafeName;
        }
        case os::PathKind::Special:
            detail = where;
            return InstallResult::NotAFile;
        default:
            return InstallResult::Ready;
    }
}

}  // namespace install
