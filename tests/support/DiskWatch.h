#pragma once
// The renames and syncs of the program under test, as the system sees them.
// This header defines rename and fsync for the whole test program, passing
// each call on to the C library: include it in one source file of a test
// program only.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace DiskWatch {

// Called after each rename that succeeded, with the new name.
inline std::function<void(const std::string &To)> AfterRename;
// Called before each sync with the path of what is synced; a result other
// than 0 is the error the sync fails with instead.
inline std::function<int(const std::string &Path)> BeforeSync;

inline std::string PathOfDescriptor(int Fd)
{
    char Path[PATH_MAX];
    const ssize_t Size = ::readlink(("/proc/self/fd/" + std::to_string(Fd)).c_str(), Path, sizeof Path - 1);
    return Size < 0 ? std::string() : std::string(Path, static_cast<size_t>(Size));
}

template <typename F> F Real(const char *Name) { return reinterpret_cast<F>(::dlsym(RTLD_NEXT, Name)); }

// While it lives, the folder Dir is copied after every rename into it, to
// Into + "/state-N": each copy is what a crash right then would leave.
class TFolderStates {
public:
    TFolderStates(const std::string &Dir, const std::string &Into) : Folder(Canonical(Dir))
    {
        AfterRename = [this, Dir, Into](const std::string &To) {
            if (Canonical(std::filesystem::path(To).parent_path()) != Folder) return;
            const std::string Copy = Into + "/state-" + std::to_string(Copies.size() + 1) + "/";
            std::filesystem::copy(Dir, Copy, std::filesystem::copy_options::recursive);
            Copies.push_back(Copy);
        };
    }
    ~TFolderStates() { AfterRename = nullptr; }
    TFolderStates(const TFolderStates &) = delete;
    TFolderStates &operator=(const TFolderStates &) = delete;

    std::vector<std::string> Copies;

private:
    static std::string Canonical(const std::filesystem::path &P)
    {
        std::error_code Ec;
        const std::filesystem::path C = std::filesystem::weakly_canonical(P, Ec);
        std::string S = (Ec ? P : C).string();
        while (S.size() > 1 && S.back() == '/') S.pop_back();
        return S;
    }
    std::string Folder;
};

} // namespace DiskWatch

extern "C" int rename(const char *From, const char *To) noexcept
{
    static const auto Next = DiskWatch::Real<int (*)(const char *, const char *)>("rename");
    const int Result = Next(From, To);
    if (Result == 0 && DiskWatch::AfterRename) {
        const int Saved = errno;
        DiskWatch::AfterRename(To);
        errno = Saved;
    }
    return Result;
}

extern "C" int fsync(int Fd)
{
    static const auto Next = DiskWatch::Real<int (*)(int)>("fsync");
    if (DiskWatch::BeforeSync)
        if (const int Err = DiskWatch::BeforeSync(DiskWatch::PathOfDescriptor(Fd))) {
            errno = Err;
            return -1;
        }
    return Next(Fd);
}
