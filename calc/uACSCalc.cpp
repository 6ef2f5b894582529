#include "uACSCalc.h"

#include "uTextHelpers.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <type_traits>
#include <sys/stat.h>
#include <unistd.h>

// The file is the record's memory image: the layout must be the file's.
static_assert(std::endian::native == std::endian::little);
static_assert(std::is_trivially_copyable_v<TASRdata>);
static_assert(sizeof(TransferFunction) == 200);
static_assert(sizeof(TASRdata) == ASRRecordSize);
static_assert(offsetof(TASRdata, Plant) + offsetof(TransferFunction, Den) == 64);
static_assert(offsetof(TASRdata, Plant) + offsetof(TransferFunction, Num) == 152);
static_assert(offsetof(TASRdata, Plant) + offsetof(TransferFunction, DenOrder) == 240);
static_assert(offsetof(TASRdata, Plant) + offsetof(TransferFunction, NumOrder) == 241);
static_assert(offsetof(TASRdata, Plant) + offsetof(TransferFunction, Gain) == 248);
static_assert(offsetof(TASRdata, Plant) + offsetof(TransferFunction, Delay) == 256);
static_assert(offsetof(TASRdata, IntegralGain) == 264);
static_assert(offsetof(TASRdata, PropGain) == 272);
static_assert(offsetof(TASRdata, DerivGain) == 280);
static_assert(offsetof(TASRdata, AuxReal1) == 288);
static_assert(offsetof(TASRdata, ControllerKind) == 296);
static_assert(offsetof(TASRdata, AuxReal2) == 304);
static_assert(offsetof(TASRdata, AuxByte) == 312);
static_assert(offsetof(TASRdata, AuxReal3) == 320);
static_assert(offsetof(TASRdata, AuxReal4) == 328);
static_assert(offsetof(TASRdata, StartTime) == 336);
static_assert(offsetof(TASRdata, Period) == 344);
static_assert(offsetof(TASRdata, SetPoint) == 352);
static_assert(offsetof(TASRdata, AuxReal5) == 360);
static_assert(offsetof(TASRdata, InitState) == 368);
static_assert(offsetof(TASRdata, AuxInt1) == 456);
static_assert(offsetof(TASRdata, Points) == 460);
static_assert(offsetof(TASRdata, AuxInt2) == 464);
static_assert(offsetof(TASRdata, SwitchLow) == 472);
static_assert(offsetof(TASRdata, DeadLow) == 480);
static_assert(offsetof(TASRdata, DeadHigh) == 488);
static_assert(offsetof(TASRdata, SwitchHigh) == 496);
static_assert(offsetof(TASRdata, OutLow) == 504);
static_assert(offsetof(TASRdata, OutHigh) == 512);
static_assert(offsetof(TASRdata, Q0) == 520);
static_assert(offsetof(TASRdata, Q1) == 528);
static_assert(offsetof(TASRdata, Q2) == 536);

TASRdata ASRData;

void SetASRDefaults()
{
    TASRdata &D = ASRData;
    // "Расчет" in Windows-1251.
    static const uint8_t DefaultName[] = {0xD0, 0xE0, 0xF1, 0xF7, 0xE5, 0xF2};
    D.Name.fill(0);
    std::memcpy(D.Name.data(), DefaultName, sizeof DefaultName);

    D.Plant.Den[0] = 1;
    D.Plant.Den[1] = 3;
    D.Plant.Den[2] = 5;
    D.Plant.Den[3] = 1;
    D.Plant.DenOrder = 3;
    D.Plant.Num[0] = 1;
    D.Plant.NumOrder = 0;
    D.Plant.Gain = 2.8;
    D.Plant.Delay = 0.5;

    D.IntegralGain = 0.1;
    D.PropGain = 0.4;
    D.DerivGain = 1.5;
    D.AuxReal1 = 0;
    D.ControllerKind = 1;
    D.AuxReal2 = 0;
    D.AuxByte = 0;
    D.AuxReal3 = 0;
    D.AuxReal4 = 0.1;
    D.StartTime = 0;
    D.Period = 1;
    D.SetPoint = 1;
    D.AuxReal5 = 1;
    D.InitState.fill(0);
    D.AuxInt1 = 21;
    D.Points = 20;
    D.AuxInt2 = 0;

    D.SwitchLow = -2;
    D.DeadLow = -1.5;
    D.DeadHigh = 1.5;
    D.SwitchHigh = 2;
    D.OutLow = -10;
    D.OutHigh = 10;
    D.Q0 = 0.4;
    D.Q1 = -0.4;
    D.Q2 = 0;
}

namespace {

[[noreturn]] void RaiseIOError(int Code) { throw EInOutError(std::strerror(Code)); }

std::string WithTdtExtension(const std::string &FileName)
{
    const std::string Ext = ".tdt";
    if (FileName.size() >= Ext.size() && FileName.compare(FileName.size() - Ext.size(), Ext.size(), Ext) == 0)
        return FileName;
    return FileName + Ext;
}

// The file a save replaces. Renaming over a link would cut it from the set-up
// it names, so the file behind the link is replaced; and a file the user may
// not write is refused, as writing it in place would be.
std::string ReplacedFile(const std::string &Target)
{
    std::error_code Err;
    std::string File = Target;
    if (std::filesystem::is_symlink(Target, Err)) {
        const std::filesystem::path Real = std::filesystem::canonical(Target, Err);
        if (!Err)
            File = Real.string();
    }
    if (access(File.c_str(), F_OK) == 0 && access(File.c_str(), W_OK) != 0)
        RaiseIOError(errno);
    return File;
}

// The file written aside, in the target's folder: a short name of its own,
// created exclusively, since the target's name may be as long as the file
// system allows and no file of the user's may be taken for it. It keeps the
// access rights of the file it replaces.
std::FILE *CreateAside(const std::string &Target, std::string &Temp)
{
    const std::string Folder = FolderOf(Target);
    struct stat Old {};
    const bool Exists = stat(Target.c_str(), &Old) == 0;
    for (int Try = 0; Try < 100; ++Try) {
        Temp = Folder + ".tdt-" + std::to_string(getpid()) + "-" + std::to_string(Try) + ".tmp";
        std::FILE *F = std::fopen(Temp.c_str(), "wbx");
        if (F && Exists)
            fchmod(fileno(F), Old.st_mode & 07777);
        if (F || errno != EEXIST)
            return F;
    }
    return nullptr;
}

} // namespace

void SaveASRData(const std::string &FileName)
{
    // Written aside and renamed over the target only when complete, so that a
    // failed save never leaves a truncated set-up behind.
    const std::string Target = ReplacedFile(WithTdtExtension(FileName));
    std::string Temp;
    std::FILE *F = CreateAside(Target, Temp);
    if (!F)
        RaiseIOError(errno);
    const bool Written = std::fwrite(&ASRData, 1, ASRRecordSize, F) == ASRRecordSize;
    int Code = errno;
    const bool Closed = std::fclose(F) == 0;
    if (Written && !Closed)
        Code = errno;
    if (!Written || !Closed) {
        std::remove(Temp.c_str());
        RaiseIOError(Code ? Code : EIO);
    }
    std::error_code Err;
    std::filesystem::rename(Temp, Target, Err);
    if (Err) {
        std::remove(Temp.c_str());
        throw EInOutError(Err.message());
    }
}

void LoadASRData(const std::string &FileName)
{
    std::error_code Err;
    if (!std::filesystem::exists(FileName, Err))
        return;
    std::FILE *F = std::fopen(FileName.c_str(), "rb");
    if (!F)
        RaiseIOError(errno);
    unsigned char Buf[ASRRecordSize];
    const std::size_t Got = std::fread(Buf, 1, sizeof Buf, F);
    const int Code = errno;
    const bool Failed = std::ferror(F) != 0;
    std::fclose(F);
    // The set-up changes only when a whole record was read.
    if (Failed)
        RaiseIOError(Code);
    if (Got < sizeof Buf)
        throw EInOutError("Read past end of file");
    std::memcpy(&ASRData, Buf, sizeof Buf);
}
