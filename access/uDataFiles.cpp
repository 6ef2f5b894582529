#include "uDataFiles.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uCoreUI.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t OwnerOnlyMode = S_IRUSR | S_IWUSR; // 0600
constexpr mode_t OwnerOnlyFolderMode = S_IRWXU;     // 0700

[[noreturn]] void RaiseFileError(const std::string &What, const std::string &Path, int Err)
{
    throw EDataFileError(What, Path, Err);
}

std::string WhatInRussian(const std::string &What)
{
    if (What == "Cannot create the folder") return "не удалось создать папку";
    if (What == "Cannot create the folder of the file") return "не удалось создать папку для файла";
    if (What == "Cannot create the file") return "не удалось создать файл";
    if (What == "Cannot open the file") return "не удалось открыть файл";
    if (What == "Cannot read the file") return "не удалось прочитать файл";
    return "не удалось записать файл";
}

std::string ReasonInRussian(int Err)
{
    switch (Err) {
    case ENOSPC: return "на диске нет места";
    case EDQUOT: return "исчерпана дисковая квота";
    case EFBIG: return "превышен допустимый размер файла";
    case EROFS: return "диск доступен только для чтения";
    case EACCES:
    case EPERM: return "нет прав на запись в папку";
    case ENOTDIR: return "на месте папки находится файл";
    case EISDIR: return "на месте файла находится папка";
    case EIO: return "ошибка ввода-вывода";
    default: return std::strerror(Err);
    }
}

bool WriteAll(int Fd, const char *Data, size_t Size)
{
    while (Size > 0) {
        ssize_t Done = ::write(Fd, Data, Size);
        if (Done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Data += Done;
        Size -= static_cast<size_t>(Done);
    }
    return true;
}

// Puts the folder's entries on disk; "" is the working folder.
bool SyncFolder(const std::string &Folder)
{
    int Fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return false;
    const bool Synced = ::fsync(Fd) == 0;
    const int Err = errno;
    ::close(Fd);
    errno = Err;
    // A file system that cannot sync a folder (EINVAL) has nothing to put on disk for it.
    return Synced || Err == EINVAL;
}

} // namespace

EDataFileError::EDataFileError(const std::string &AWhat, const std::string &APath, int AErr)
    : EInOutError(AWhat + " \"" + APath + "\": " + std::strerror(AErr)), What(AWhat), Path(APath), Err(AErr)
{
}

std::string NotSavedText(const std::exception &E)
{
    const std::string Head = "Изменение не сохранено: ";
    if (const auto *F = dynamic_cast<const EDataFileError *>(&E))
        return Head + WhatInRussian(F->What) + " \"" + F->Path + "\" (" + ReasonInRussian(F->Err) + ").";
    return Head + E.what();
}

int TDataFolderLock::WaitMs = 3000;
const char *const TDataFolderLock::FileName = "udb.lock";

TDataFolderLock::TDataFolderLock(const std::string &Dir)
{
    if (!Dir.empty() && !DirectoryExists(Dir)) ForceDirectories(Dir);
    const std::string Path = Dir + FileName;
    Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, OwnerOnlyMode);
    // Its owner's only, as every file of the folder, whatever the umask.
    if (Fd >= 0) ::fchmod(Fd, OwnerOnlyMode);
    // A folder that is read-only still lets the lock be taken on a lock file
    // already there; what cannot be written is told by the write itself.
    if (Fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) RaiseFileError("Cannot create the file", Path, errno);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    while (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        const int Err = errno;
        if (Err == EINTR) continue;
        if (Err != EWOULDBLOCK || std::chrono::steady_clock::now() >= Deadline) {
            ::close(Fd);
            if (Err != EWOULDBLOCK) RaiseFileError("Cannot open the file", Path, Err);
            throw EDataFolderBusy("база пользователей занята другой копией программы, которая сейчас "
                                  "записывает свои изменения. Повторите попытку через несколько секунд.");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TDataFolderLock::~TDataFolderLock()
{
    ::flock(Fd, LOCK_UN);
    ::close(Fd);
}

void NarrowToOwner(const std::string &Path)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return;
    struct stat St {};
    if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && (St.st_mode & 07777) != OwnerOnlyMode)
        ::fchmod(Fd, OwnerOnlyMode);
    ::close(Fd);
}

bool FileExists(const std::string &Path)
{
    std::error_code Ec;
    return fs::is_regular_file(Path, Ec);
}

bool DirectoryExists(const std::string &Path)
{
    std::error_code Ec;
    return fs::is_directory(Path, Ec);
}

void ForceDirectories(const std::string &Dir)
{
    if (Dir.empty()) throw EInOutError("Cannot create a folder with an empty name");
    // Each missing folder from the outermost in, so that every one made is
    // its owner's only: no one else may delete the files or put others in
    // their place. A folder that exists keeps its mode.
    fs::path Folder = fs::path(Dir).lexically_normal();
    if (!Folder.has_filename()) Folder = Folder.parent_path(); // the trailing "/"
    std::vector<fs::path> Missing;
    std::error_code Ec;
    for (fs::path P = Folder; !P.empty() && !fs::exists(P, Ec) && P != P.parent_path(); P = P.parent_path())
        Missing.push_back(P);
    for (auto It = Missing.rbegin(); It != Missing.rend(); ++It) {
        if (::mkdir(It->c_str(), OwnerOnlyFolderMode) == 0) {
            // The process's mask may have taken some of the owner's own rights.
            // The new folder is an entry of the one above it: until that is on
            // disk, a power cut may take the folder away with every file in it.
            if (::chmod(It->c_str(), OwnerOnlyFolderMode) != 0 || !SyncFolder(It->parent_path().string())) {
                // Taken back, so that a later try makes it again and syncs it:
                // a folder found existing is never synced.
                const int Err = errno;
                ::rmdir(It->c_str());
                RaiseFileError("Cannot create the folder", It->string(), Err);
            }
        } else if (errno != EEXIST) {
            RaiseFileError("Cannot create the folder", It->string(), errno);
        }
    }
    if (!DirectoryExists(Dir)) RaiseFileError("Cannot create the folder", Dir, ENOTDIR);
}

void ReportFileError(const std::string &Text)
{
    if (CoreUI)
        CoreUI->ShowMessage(Text);
    else
        std::fprintf(stderr, "%s\n", Text.c_str());
}

bool EnsureFolderFor(const std::string &FilePath)
{
    const std::string Folder = FolderOf(FilePath);
    if (Folder.empty() || DirectoryExists(Folder)) return true;
    try {
        ForceDirectories(Folder);
        return true;
    } catch (const std::exception &E) {
        ReportFileError(NotSavedText(E));
        return false;
    }
}

TBytes ReadFileBytes(const std::string &Path)
{
    std::FILE *F = std::fopen(Path.c_str(), "rb");
    if (!F) RaiseFileError("Cannot open the file", Path, errno);
    TBytes Bytes;
    uint8_t Buffer[65536];
    size_t Got;
    while ((Got = std::fread(Buffer, 1, sizeof Buffer, F)) > 0) Bytes.insert(Bytes.end(), Buffer, Buffer + Got);
    const bool Failed = std::ferror(F) != 0;
    const int Err = errno;
    std::fclose(F);
    if (Failed) RaiseFileError("Cannot read the file", Path, Err);
    return Bytes;
}

std::vector<std::string> ReadTextLines(const std::string &Path)
{
    const TBytes Bytes = ReadFileBytes(Path);
    std::vector<std::string> Lines;
    std::string Line;
    for (uint8_t B : Bytes) {
        if (B == '\n') {
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            Lines.push_back(Line);
            Line.clear();
        } else {
            Line.push_back(static_cast<char>(B));
        }
    }
    if (!Line.empty()) Lines.push_back(Line);
    return Lines;
}

void WriteFileAtomic(const std::string &Path, const TBytes &Bytes)
{
    const std::string Temp = Path + ".tmp";
    // The files hold password hashes: only their owner may read them. A fresh
    // file takes the mode whatever the umask or an older file's mode, and a
    // temporary file left by an interrupted write (of any mode) is not reused.
    ::unlink(Temp.c_str());
    int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OwnerOnlyMode);
    if (Fd < 0) RaiseFileError("Cannot create the file", Temp, errno);
    bool Ok = ::fchmod(Fd, OwnerOnlyMode) == 0 &&
              WriteAll(Fd, reinterpret_cast<const char *>(Bytes.data()), Bytes.size()) && ::fsync(Fd) == 0;
    int Err = errno;
    if (::close(Fd) != 0 && Ok) {
        Ok = false;
        Err = errno;
    }
    if (Ok && std::rename(Temp.c_str(), Path.c_str()) != 0) {
        Ok = false;
        Err = errno;
    }
    if (!Ok) {
        ::unlink(Temp.c_str());
        RaiseFileError("Cannot write the file", Path, Err);
    }
    // The rename lives in the folder: until the folder is on disk, a power cut
    // may bring the old file back.
    if (!SyncFolder(FolderOf(Path))) RaiseFileError("Cannot write the file", Path, errno);
}

void WriteFileAtomic(const std::string &Path, const std::string &Text)
{
    WriteFileAtomic(Path, TBytes(Text.begin(), Text.end()));
}
