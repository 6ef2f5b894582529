// The role files "rols", "rolsao", "rolsgo" and "rolsar" from any bytes, with
// a matching or a fuzzed check file "rolsh": the model loads or refuses, its
// queries answer, and what it saves loads again as the same model.
#include "FuzzSupport.h"
#include "uDataFiles.h"
#include "uRoleModel.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Counts that a save and a load must keep.
std::vector<int32_t> Shape(const TRoleModel &M)
{
    std::vector<int32_t> S{M.RoleCount(), M.GroupCount(), M.ObjCount()};
    for (int32_t I = 0; I < M.RoleCount(); ++I)
        S.push_back(M.GetRole(I)->RightCount());
    return S;
}

void Query(const TRoleModel &M)
{
    for (int32_t I = 0; I < M.RoleCount(); ++I) {
        const TRole &R = *M.GetRole(I);
        M.IsAdminRole(R.ID());
        M.IsSysUserRole(R.ID());
        M.RoleTagByID(R.ID());
        for (int32_t J = 0; J < M.ObjCount(); ++J)
            M.RoleHasAccessByTags(M.GetAccessObj(J)->Tag(), R.Tag());
    }
    for (int32_t J = 0; J < M.GroupCount(); ++J)
        M.IndexOfGroupID(M.GetGroup(J)->ID());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TInput In(Data, Size);
    const bool FuzzedCheck = In.Byte() & 1;
    const std::string Dir = ScratchDir() + "roles/";
    std::filesystem::remove_all(Dir);
    ForceDirectories(Dir);
    for (const char *Name : {RolesFileName, AccessObjsFileName, GroupsFileName, RulesFileName})
        WriteBytes(Dir + Name, In.Piece());
    WriteBytes(Dir + RolesCheckFileName, FuzzedCheck ? In.Rest() : std::string("\n\n\n\n"));
    std::vector<int32_t> Loaded;
    try {
        TRoleModel M(Dir);
        Query(M);
        Loaded = Shape(M);
        M.Close();
        if (!M.IntegrityOK())
            return 0;
    } catch (const std::exception &) {
        return 0; // a record that fails its checks: refused, files left alone
    }
    TRoleModel Again(Dir);
    if (!Again.IntegrityOK() || Shape(Again) != Loaded)
        Broken("a saved role model loads as another");
    Again.Close();
    return 0;
}
