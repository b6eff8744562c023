// A file system that forgets what was not flushed, for the power-cut tests.
//
//   ovrestal_forgetfs MOUNTPOINT
//
// Everything lives in memory. Each change (data, size, names, renames, removals, mode,
// owner, extended attributes, times) is kept in a volatile layer and reaches the kept one
// only by a flush: a file's data and attributes by fsync/fdatasync of that file, a
// folder's entries by fsync of the folder. A cut of the power drops every change not
// flushed (or, the other promise a disk may keep, every name not flushed while the files'
// data and attributes were written out) and freezes the file system: it serves what was
// kept, and every change after that fails with EIO, as a machine that stopped would take
// none. A failed flush loses
// what it would have kept, as the kernel may drop pages whose write failed: a later
// flush keeps only later changes.
//
// It is driven through the file "/.forgetfs" (not listed), written one command at a time,
// its text "changes=N frozen=0|1":
//   reset            an empty file system, every change kept, no cut or fault pending
//   keep             every change kept (a fixture is ready)
//   count            the count of changes back to zero
//   cut [writes]     the power cut now; with "writes", the files' data and attributes
//                    written out first, their names not
//   cut-after K [writes]  the same once K more changes were made (each call that may
//                    change something counts, a flush among them)
//   fail-file E [N] [written]  the next flush of a file (or the Nth from now) fails
//                    with errno E, losing its changes; with "written", after keeping them
//                    all the same (a flush may fail once its data is out)
//   fail-folder E [N] [written]  the same for a flush of a folder
//   power-on         changes taken again, after a cut
// Mounted with auto_unmount, so that it is never left mounted when it dies; it ends when
// the process that started it does.
#define FUSE_USE_VERSION 314

#include <fuse3/fuse.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* ControlName = "/.forgetfs";

struct Node;
using NodePtr = std::shared_ptr<Node>;

// What a flush of a file keeps.
struct Inode
{
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    timespec mtime{}, ctime{}, atime{};
    std::map<std::string, std::string> attributes;
    std::string data;
};

// A change to a file's data since its last flush: a write, or a new size.
struct DataChange
{
    off_t offset = 0;
    std::string bytes;
    std::optional<off_t> size;
};

void Apply(std::string& data, const DataChange& change)
{
    if (change.size) {
        data.resize(static_cast<std::size_t>(*change.size));
        return;
    }
    const auto end = static_cast<std::size_t>(change.offset) + change.bytes.size();
    if (data.size() < end)
        data.resize(end);
    std::copy(change.bytes.begin(), change.bytes.end(),
              data.begin() + static_cast<std::ptrdiff_t>(change.offset));
}

struct Node
{
    ino_t ino = 0;
    Inode now, kept;
    std::vector<DataChange> changes; // data not flushed, in order
    bool attributesChanged = false;  // mode, owner, times or attributes not flushed
    nlink_t links = 0;
    std::string target; // a symbolic link's text
    // A folder's entries, and those a flush kept.
    std::map<std::string, NodePtr> entries, keptEntries;
    std::set<std::string> changedNames;

    bool IsFolder() const { return S_ISDIR(now.mode); }
};

// A flush to fail: its error, after how many others.
struct Fault
{
    int error = 0;
    long skip = 0;
    bool written = false;
};

struct State
{
    NodePtr root;
    ino_t nextIno = 1;
    long changes = 0;
    long cutAfter = -1;
    bool keepWrites = false;
    bool frozen = false;
    Fault failFile, failFolder;
} state;

// Open files hold their node: a removed file stays readable and writable while open.
std::map<Node*, std::pair<NodePtr, int>> opened;

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

bool serving = false;

NodePtr MakeNode(mode_t mode)
{
    auto node = std::make_shared<Node>();
    node->ino = state.nextIno++;
    // Who calls, once the file system serves (before, there is no call).
    const fuse_context* context = serving ? fuse_get_context() : nullptr;
    node->now.mode = mode;
    node->now.uid = context ? context->uid : getuid();
    node->now.gid = context ? context->gid : getgid();
    node->now.atime = node->now.mtime = node->now.ctime = Now();
    // What an entry kept before its file's first flush finds: an empty file.
    node->kept = node->now;
    return node;
}

void Reset()
{
    state = State{};
    state.root = MakeNode(S_IFDIR | 0777);
    state.root->links = 2;
}

// Every change flushed, from `node` down.
void KeepAll(Node& node)
{
    node.kept = node.now;
    node.changes.clear();
    node.attributesChanged = false;
    node.keptEntries = node.entries;
    node.changedNames.clear();
    for (auto& [name, child] : node.entries)
        KeepAll(*child);
}

// Mode, owner, times and attributes, as a flush of the file keeps them.
void KeepAttributes(Node& node)
{
    std::string data = std::move(node.kept.data);
    node.kept = node.now;
    node.kept.data = std::move(data);
    node.attributesChanged = false;
}

// Every node the current names reach, and every open one.
std::vector<Node*> Reachable()
{
    std::vector<Node*> pending{state.root.get()}, all;
    std::set<Node*> seen{state.root.get()};
    for (auto& [node, held] : opened)
        if (seen.insert(node).second)
            pending.push_back(node);
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        all.push_back(node);
        for (auto& [name, child] : node->entries)
            if (seen.insert(child.get()).second)
                pending.push_back(child.get());
    }
    return all;
}

void KeepData(Node& node)
{
    for (const DataChange& change : node.changes)
        Apply(node.kept.data, change);
    node.changes.clear();
    if (node.attributesChanged)
        KeepAttributes(node);
}

// The power cut: what was kept is all there is.
void Cut(bool keepWrites)
{
    if (keepWrites)
        for (Node* node : Reachable())
            KeepData(*node);
    std::map<Node*, nlink_t> links;
    std::vector<Node*> pending{state.root.get()};
    std::set<Node*> seen{state.root.get()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        node->now = node->kept;
        node->changes.clear();
        node->attributesChanged = false;
        node->entries = node->keptEntries;
        node->changedNames.clear();
        for (auto& [name, child] : node->entries) {
            ++links[child.get()];
            if (child->IsFolder())
                ++links[node];
            if (seen.insert(child.get()).second)
                pending.push_back(child.get());
        }
    }
    for (Node* node : seen)
        node->links = links[node] + (node->IsFolder() ? 1 : 0);
    state.root->links += 1;
    state.frozen = true;
}

// Each call that may change something: refused once the power is cut, counted, and the
// cut made once the count is reached (after the change, by `Counted`).
int Refused()
{
    return state.frozen ? -EIO : 0;
}

int Counted(int result)
{
    ++state.changes;
    if (state.cutAfter >= 0 && state.changes >= state.cutAfter && !state.frozen)
        Cut(state.keepWrites);
    return result;
}

struct Found
{
    NodePtr parent;
    std::string name;
    NodePtr node;
};

std::vector<std::string> Parts(const char* path)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// The node at `path`, and its folder; `node` empty where the last part is missing, and
// `parent` too where a folder on the way is.
Found Find(const char* path)
{
    if (!path)
        return {};
    Found found{nullptr, "", state.root};
    for (const std::string& part : Parts(path)) {
        if (!found.node || !found.node->IsFolder())
            return {};
        found.parent = found.node;
        found.name = part;
        const auto entry = found.parent->entries.find(part);
        found.node = entry == found.parent->entries.end() ? nullptr : entry->second;
    }
    return found;
}

// The open control file's handle, no node's.
constexpr uint64_t ControlHandle = 1;

// Calls on an open file come by its handle alone, without a path (nullpath_ok).
bool IsControl(const char* path, fuse_file_info* fi = nullptr)
{
    return fi ? fi->fh == ControlHandle : path && std::strcmp(path, ControlName) == 0;
}

Node* Of(fuse_file_info* fi)
{
    return fi && fi->fh != ControlHandle ? reinterpret_cast<Node*>(fi->fh) : nullptr;
}

void Hold(const NodePtr& node, fuse_file_info* fi)
{
    auto& [held, count] = opened[node.get()];
    held = node;
    ++count;
    fi->fh = reinterpret_cast<uint64_t>(node.get());
    fi->direct_io = 1; // reads come here: after a cut, the kernel keeps no page of before
}

NodePtr NodeAt(const char* path, fuse_file_info* fi)
{
    if (Node* node = Of(fi); node && opened.contains(node))
        return opened[node].first;
    return Find(path).node;
}

void Touch(Node& node)
{
    node.now.ctime = Now();
    node.attributesChanged = true;
}

void ChangeEntry(Node& folder, const std::string& name, NodePtr node)
{
    if (node)
        folder.entries[name] = std::move(node);
    else
        folder.entries.erase(name);
    folder.changedNames.insert(name);
    folder.now.mtime = folder.now.ctime = Now();
}

// A flush of the file or folder: what changed since the last one kept, or, when `fault`
// is set, lost.
int Flush(Node& node, Fault& fault)
{
    if (fault.error != 0 && fault.skip-- == 0) {
        const int error = std::exchange(fault.error, 0);
        if (fault.written) {
            Fault none;
            Flush(node, none);
        }
        node.changes.clear();
        node.attributesChanged = false;
        node.changedNames.clear();
        return -error;
    }
    KeepData(node);
    for (const std::string& name : node.changedNames) {
        const auto entry = node.entries.find(name);
        if (entry == node.entries.end())
            node.keptEntries.erase(name);
        else
            node.keptEntries[name] = entry->second;
    }
    node.changedNames.clear();
    return 0;
}

std::string StatusText()
{
    return "changes=" + std::to_string(state.changes) + " frozen=" + (state.frozen ? "1" : "0") +
           "\n";
}

int Command(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    long number = 0;
    in >> word;
    if (word == "reset")
        Reset();
    else if (word == "keep")
        KeepAll(*state.root);
    else if (word == "count")
        state.changes = 0, state.cutAfter = -1;
    else if (word == "cut")
        Cut(in >> word && word == "writes");
    else if (word == "cut-after" && in >> number)
        state.changes = 0, state.cutAfter = number,
        state.keepWrites = in >> word && word == "writes";
    else if ((word == "fail-file" || word == "fail-folder") && in >> number) {
        Fault& fault = word == "fail-file" ? state.failFile : state.failFolder;
        fault = {static_cast<int>(number), 0, false};
        if (in >> number)
            fault.skip = number - 1;
        in.clear();
        fault.written = in >> word && word == "written";
    } else if (word == "power-on")
        state.frozen = false, state.cutAfter = -1;
    else
        return -EINVAL;
    return 0;
}

void FillStat(const Node& node, struct stat* st)
{
    *st = {};
    st->st_ino = node.ino;
    st->st_mode = node.now.mode;
    st->st_uid = node.now.uid;
    st->st_gid = node.now.gid;
    st->st_nlink = node.links;
    st->st_size =
        static_cast<off_t>(S_ISLNK(node.now.mode) ? node.target.size() : node.now.data.size());
    st->st_blksize = 4096;
    st->st_blocks = (st->st_size + 511) / 512;
    st->st_atim = node.now.atime;
    st->st_mtim = node.now.mtime;
    st->st_ctim = node.now.ctime;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi)
{
    if (IsControl(path, fi)) {
        *st = {};
        st->st_ino = static_cast<ino_t>(-1);
        st->st_mode = S_IFREG | 0666;
        st->st_nlink = 1;
        st->st_uid = getuid();
        st->st_gid = getgid();
        return 0;
    }
    const NodePtr node = NodeAt(path, fi);
    if (!node)
        return -ENOENT;
    FillStat(*node, st);
    return 0;
}

int OpenDir(const char* path, fuse_file_info* fi)
{
    const NodePtr node = Find(path).node;
    if (!node)
        return -ENOENT;
    Hold(node, fi);
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
            fuse_readdir_flags)
{
    const NodePtr node = NodeAt(path, fi);
    if (!node)
        return -ENOENT;
    if (!node->IsFolder())
        return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const auto& [name, child] : node->entries)
        fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

// A new entry `path` for `node` (made by the caller), where none is.
int Add(const char* path, const NodePtr& node)
{
    const Found found = Find(path);
    if (!found.parent)
        return -ENOENT;
    if (found.node)
        return -EEXIST;
    ChangeEntry(*found.parent, found.name, node);
    node->links += node->IsFolder() ? 2 : 1;
    if (node->IsFolder())
        ++found.parent->links;
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi)
{
    if (IsControl(path))
        return -EEXIST;
    if (const int refused = Refused())
        return refused;
    const NodePtr node = MakeNode(S_IFREG | (mode & 07777));
    const int error = Add(path, node);
    if (error == 0)
        Hold(node, fi);
    return Counted(error);
}

int MkDir(const char* path, mode_t mode)
{
    if (const int refused = Refused())
        return refused;
    return Counted(Add(path, MakeNode(S_IFDIR | (mode & 07777))));
}

int SymLink(const char* target, const char* path)
{
    if (const int refused = Refused())
        return refused;
    const NodePtr node = MakeNode(S_IFLNK | 0777);
    node->target = target;
    return Counted(Add(path, node));
}

int ReadLink(const char* path, char* buffer, size_t size)
{
    const NodePtr node = Find(path).node;
    if (!node)
        return -ENOENT;
    if (!S_ISLNK(node->now.mode))
        return -EINVAL;
    const std::size_t n = std::min(size - 1, node->target.size());
    std::memcpy(buffer, node->target.data(), n);
    buffer[n] = '\0';
    return 0;
}

void Unlinked(Node& node)
{
    node.links -= node.IsFolder() ? std::min<nlink_t>(node.links, 2) : 1;
}

int Remove(const char* path, bool folder)
{
    if (const int refused = Refused())
        return refused;
    const Found found = Find(path);
    if (!found.node)
        return Counted(-ENOENT);
    if (folder != found.node->IsFolder())
        return Counted(folder ? -ENOTDIR : -EISDIR);
    if (folder && !found.node->entries.empty())
        return Counted(-ENOTEMPTY);
    ChangeEntry(*found.parent, found.name, nullptr);
    Unlinked(*found.node);
    if (folder)
        --found.parent->links;
    return Counted(0);
}

int Unlink(const char* path)
{
    return Remove(path, false);
}

int RmDir(const char* path)
{
    return Remove(path, true);
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    if (const int refused = Refused())
        return refused;
    if ((flags & ~RENAME_NOREPLACE) != 0)
        return Counted(-EINVAL);
    const Found source = Find(from);
    const Found target = Find(to);
    if (!source.node || !target.parent)
        return Counted(-ENOENT);
    if (target.node == source.node)
        return Counted(0);
    if (target.node) {
        if (flags & RENAME_NOREPLACE)
            return Counted(-EEXIST);
        if (target.node->IsFolder() != source.node->IsFolder())
            return Counted(target.node->IsFolder() ? -EISDIR : -ENOTDIR);
        if (target.node->IsFolder() && !target.node->entries.empty())
            return Counted(-ENOTEMPTY);
        Unlinked(*target.node);
    }
    ChangeEntry(*target.parent, target.name, source.node);
    ChangeEntry(*source.parent, source.name, nullptr);
    Touch(*source.node);
    return Counted(0);
}

int Link(const char* from, const char* to)
{
    if (const int refused = Refused())
        return refused;
    const NodePtr node = Find(from).node;
    if (!node)
        return Counted(-ENOENT);
    if (node->IsFolder())
        return Counted(-EPERM);
    const int error = Add(to, node);
    if (error == 0)
        Touch(*node);
    return Counted(error);
}

// A call that changes the node at `path` (or open as `fi`): refused once the power is
// cut, and counted.
template <class Change> int Changing(const char* path, fuse_file_info* fi, Change change)
{
    if (const int refused = Refused())
        return refused;
    const NodePtr node = NodeAt(path, fi);
    return Counted(node ? change(*node) : -ENOENT);
}

int ChMod(const char* path, mode_t mode, fuse_file_info* fi)
{
    return Changing(path, fi, [&](Node& node) {
        node.now.mode = (node.now.mode & S_IFMT) | (mode & 07777);
        Touch(node);
        return 0;
    });
}

int ChOwn(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi)
{
    return Changing(path, fi, [&](Node& node) {
        if (uid != static_cast<uid_t>(-1))
            node.now.uid = uid;
        if (gid != static_cast<gid_t>(-1))
            node.now.gid = gid;
        Touch(node);
        return 0;
    });
}

void Resize(Node& node, off_t size)
{
    node.now.data.resize(static_cast<std::size_t>(size));
    node.changes.push_back({0, {}, size});
    node.now.mtime = node.now.ctime = Now();
}

int Truncate(const char* path, off_t size, fuse_file_info* fi)
{
    if (IsControl(path, fi))
        return 0;
    return Changing(path, fi, [&](Node& node) {
        if (node.IsFolder())
            return -EISDIR;
        Resize(node, size);
        return 0;
    });
}

int UTimens(const char* path, const timespec times[2], fuse_file_info* fi)
{
    return Changing(path, fi, [&](Node& node) {
        node.now.atime = times[0].tv_nsec == UTIME_NOW ? Now() : times[0];
        node.now.mtime = times[1].tv_nsec == UTIME_NOW ? Now() : times[1];
        Touch(node);
        return 0;
    });
}

int Open(const char* path, fuse_file_info* fi)
{
    if (IsControl(path)) {
        fi->fh = ControlHandle;
        fi->direct_io = 1;
        return 0;
    }
    const NodePtr node = Find(path).node;
    if (!node)
        return -ENOENT;
    Hold(node, fi);
    return 0;
}

int Release(const char*, fuse_file_info* fi)
{
    if (Node* node = Of(fi); node && opened.contains(node) && --opened[node].second == 0)
        opened.erase(node);
    return 0;
}

// `bytes` from `offset` into the buffer, as much as it takes.
int ReadOut(const std::string& bytes, char* buffer, size_t size, off_t offset)
{
    if (offset >= static_cast<off_t>(bytes.size()))
        return 0;
    const std::size_t n = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, n);
    return static_cast<int>(n);
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    if (IsControl(path, fi))
        return ReadOut(StatusText(), buffer, size, offset);
    const NodePtr node = NodeAt(path, fi);
    return node ? ReadOut(node->now.data, buffer, size, offset) : -ENOENT;
}

int Write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    if (IsControl(path, fi)) {
        const int error = Command(std::string(buffer, size));
        return error != 0 ? error : static_cast<int>(size);
    }
    return Changing(path, fi, [&](Node& node) {
        DataChange change{offset, std::string(buffer, size), std::nullopt};
        Apply(node.now.data, change);
        node.changes.push_back(std::move(change));
        node.now.mtime = node.now.ctime = Now();
        return static_cast<int>(size);
    });
}

int Fallocate(const char* path, int mode, off_t offset, off_t length, fuse_file_info* fi)
{
    return Changing(path, fi, [&](Node& node) {
        if (mode != 0)
            return -EOPNOTSUPP;
        if (offset + length > static_cast<off_t>(node.now.data.size()))
            Resize(node, offset + length);
        return 0;
    });
}

int FSync(const char* path, int, fuse_file_info* fi)
{
    if (IsControl(path, fi))
        return 0;
    return Changing(path, fi, [](Node& node) { return Flush(node, state.failFile); });
}

int FSyncDir(const char* path, int, fuse_file_info* fi)
{
    return Changing(path, fi, [](Node& node) { return Flush(node, state.failFolder); });
}

int SetXattr(const char* path, const char* name, const char* value, size_t size, int flags)
{
    return Changing(path, nullptr, [&](Node& node) {
        auto& attributes = node.now.attributes;
        if ((flags & XATTR_CREATE) && attributes.contains(name))
            return -EEXIST;
        if ((flags & XATTR_REPLACE) && !attributes.contains(name))
            return -ENODATA;
        attributes[name] = std::string(value, size);
        Touch(node);
        return 0;
    });
}

// An attribute's value or the list of names: its size when asked with none.
int CopyOut(const std::string& bytes, char* buffer, size_t size)
{
    if (size == 0)
        return static_cast<int>(bytes.size());
    if (size < bytes.size())
        return -ERANGE;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

int GetXattr(const char* path, const char* name, char* value, size_t size)
{
    const NodePtr node = Find(path).node;
    if (!node)
        return -ENOENT;
    const auto found = node->now.attributes.find(name);
    return found == node->now.attributes.end() ? -ENODATA : CopyOut(found->second, value, size);
}

int ListXattr(const char* path, char* list, size_t size)
{
    const NodePtr node = Find(path).node;
    if (!node)
        return -ENOENT;
    std::string names;
    for (const auto& [name, value] : node->now.attributes)
        names += name + '\0';
    return CopyOut(names, list, size);
}

int RemoveXattr(const char* path, const char* name)
{
    return Changing(path, nullptr, [&](Node& node) {
        if (node.now.attributes.erase(name) == 0)
            return -ENODATA;
        Touch(node);
        return 0;
    });
}

int StatFs(const char*, struct statvfs* st)
{
    *st = {};
    st->f_bsize = st->f_frsize = 4096;
    st->f_blocks = st->f_bfree = st->f_bavail = 1 << 20;
    st->f_files = st->f_ffree = 1 << 20;
    st->f_namemax = 255;
    return 0;
}

void* Init(fuse_conn_info*, fuse_config* config)
{
    // Every look at a name or an attribute asks here: after a cut the kernel remembers
    // nothing of before.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    config->hard_remove = 1;
    config->direct_io = 1;
    config->nullpath_ok = 1;
    serving = true;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
        return 2;
    }
    // Ends with the test that started it, also when that is killed.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 1;
    Reset();

    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readlink = ReadLink;
    operations.mkdir = MkDir;
    operations.unlink = Unlink;
    operations.rmdir = RmDir;
    operations.symlink = SymLink;
    operations.rename = Rename;
    operations.link = Link;
    operations.chmod = ChMod;
    operations.chown = ChOwn;
    operations.truncate = Truncate;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.statfs = StatFs;
    operations.release = Release;
    operations.fsync = FSync;
    operations.setxattr = SetXattr;
    operations.getxattr = GetXattr;
    operations.listxattr = ListXattr;
    operations.removexattr = RemoveXattr;
    operations.opendir = OpenDir;
    operations.readdir = ReadDir;
    operations.releasedir = Release;
    operations.fsyncdir = FSyncDir;
    operations.init = Init;
    operations.create = Create;
    operations.utimens = UTimens;
    operations.fallocate = Fallocate;

    // Single-threaded: the calls come one at a time, in the order the kernel sends them.
    std::vector<std::string> arguments{argv[0],
                                       "-f",
                                       "-s",
                                       "-o",
                                       "fsname=forgetfs,subtype=forgetfs,default_permissions,"
                                       "auto_unmount",
                                       argv[1]};
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    return fuse_main(static_cast<int>(pointers.size()), pointers.data(), &operations, nullptr);
}
