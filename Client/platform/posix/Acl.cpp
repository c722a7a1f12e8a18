#include "platform/posix/Acl.h"

#include <acl/libacl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>

namespace Posix {

namespace {

// libacl reads a default ACL by name only, and an access ACL by name when the
// descriptor is O_PATH: this name reaches the very file the descriptor holds.
std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Frees what libacl handed out when the scope ends.
class AclHolder {
public:
    explicit AclHolder(acl_t acl) : acl_(acl) {}
    ~AclHolder() {
        if (acl_) ::acl_free(acl_);
    }
    AclHolder(const AclHolder&) = delete;
    AclHolder& operator=(const AclHolder&) = delete;
    acl_t Get() const { return acl_; }

private:
    acl_t acl_;
};

// 1 when the file carries more than its mode (extra access entries or a default ACL),
// 0 when not or when its file system knows no ACLs, -1 with errno.
int HasExtendedAcl(int fd) {
    int extended = ::acl_extended_fd(fd);
    if (extended < 0 && errno == EBADF) extended = ::acl_extended_file(ProcName(fd).c_str());
    if (extended < 0 && errno == ENOTSUP) return 0;
    return extended;
}

acl_t ReadAcl(int fd, AclType type) {
    if (type == AclType::Access) {
        const acl_t acl = ::acl_get_fd(fd);
        if (acl || errno != EBADF) return acl;
    }
    return ::acl_get_file(ProcName(fd).c_str(), type == AclType::Access ? ACL_TYPE_ACCESS : ACL_TYPE_DEFAULT);
}

bool Writes(acl_entry_t entry) {
    acl_permset_t permissions = nullptr;
    return ::acl_get_permset(entry, &permissions) == 0 && ::acl_get_perm(permissions, ACL_WRITE) == 1;
}

// The uid or gid of a named entry.
bool Qualifier(acl_entry_t entry, id_t& id) {
    void* const qualifier = ::acl_get_qualifier(entry);
    if (!qualifier) return false;
    id = *static_cast<const id_t*>(qualifier);
    ::acl_free(qualifier);
    return true;
}

std::string UserName(uid_t uid) {
    struct passwd record {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &record, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    struct group record {};
    struct group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &record, buffer, sizeof buffer, &found) == 0 && found && found->gr_name)
        return found->gr_name;
    return std::to_string(gid);
}

// getfacl's words for one entry: "default:user:nobody:rwx".
std::string Describe(acl_entry_t entry, acl_tag_t tag, id_t id, AclType type) {
    std::string text = type == AclType::Default ? "default:" : "";
    switch (tag) {
    case ACL_USER:
        text += "user:" + UserName(id) + ":";
        break;
    case ACL_GROUP:
        text += "group:" + GroupName(id) + ":";
        break;
    case ACL_GROUP_OBJ:
        text += "group::";
        break;
    default:
        text += "other::";
        break;
    }
    acl_permset_t permissions = nullptr;
    ::acl_get_permset(entry, &permissions);
    text += ::acl_get_perm(permissions, ACL_READ) == 1 ? 'r' : '-';
    text += ::acl_get_perm(permissions, ACL_WRITE) == 1 ? 'w' : '-';
    text += ::acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 'x' : '-';
    return text;
}

}  // namespace

FileErrorOr<std::string> FindAclWriter(int fd, AclType type) {
    const int extended = HasExtendedAcl(fd);
    if (extended < 0) return FileError::FromErrno();
    if (extended == 0) return std::string();
    const AclHolder acl(ReadAcl(fd, type));
    if (!acl.Get()) {
        if (errno == ENOTSUP) return std::string();
        return FileError::FromErrno();
    }

    // Without a mask (an ACL of the three base entries) nothing is limited.
    bool maskWrites = true;
    acl_entry_t item = nullptr;
    for (int at = ACL_FIRST_ENTRY; ::acl_get_entry(acl.Get(), at, &item) == 1; at = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(item, &tag) == 0 && tag == ACL_MASK) maskWrites = Writes(item);
    }
    for (int at = ACL_FIRST_ENTRY; ::acl_get_entry(acl.Get(), at, &item) == 1; at = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(item, &tag) != 0 || !Writes(item)) continue;
        id_t id = 0;
        bool writes = false;
        switch (tag) {
        case ACL_USER:
            writes = maskWrites && Qualifier(item, id) && id != 0;
            break;
        case ACL_GROUP:
            writes = maskWrites && Qualifier(item, id);
            break;
        case ACL_GROUP_OBJ:
            writes = type == AclType::Default && maskWrites;
            break;
        case ACL_OTHER:
            writes = type == AclType::Default;
            break;
        default:  // the owner's entry and the mask grant nothing of their own here
            break;
        }
        if (writes) return Describe(item, tag, id, type);
    }
    return std::string();
}

FileError KeepOnlyMode(int fd, mode_t mode) {
    const int extended = HasExtendedAcl(fd);
    if (extended < 0) return FileError::FromErrno();
    if (extended == 0) return FileError();
    // An access ACL of the mode alone is stored as the mode: the extra entries go.
    const AclHolder plain(::acl_from_mode(mode));
    if (!plain.Get() || ::acl_set_fd(fd, plain.Get()) != 0) return FileError::FromErrno();
    struct stat info {};
    if (::fstat(fd, &info) != 0) return FileError::FromErrno();
    if (S_ISDIR(info.st_mode) && ::acl_delete_def_file(ProcName(fd).c_str()) != 0) return FileError::FromErrno();
    return FileError();
}

}  // namespace Posix
