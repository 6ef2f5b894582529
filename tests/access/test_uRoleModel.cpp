/*
 * Exercises TRoleModel against real files in a fresh temporary folder. Each test builds a model on
 * Dir, changes it and closes or commits it, then either reads the stored bytes or opens a second
 * model on the same folder to see what survived. The fixture writes raw files and the free helpers
 * decode them, so stored layouts are checked byte by byte: a role record is 316 bytes, a group
 * record 312 and a grant record 12. AddDefaults gives the known role IDs 1 to 4 that most tests
 * rely on. A check file that does not match blocks both loading and saving, while a missing one
 * makes the folder count as new.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "uDataFiles.h"
#include "uRoleModel.h"

namespace fs = std::filesystem;

namespace {

class RoleModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X characters in place, so the template must be a writable
        // array; Dir under Root is created only by Write or by a model that saves.
        char Template[] = "/tmp/rolemodel-XXXXXX";
        Root = mkdtemp(Template);
        Dir = Root + "/data/";
    }
    // Removing Root also removes Dir, the second folder used by AccessObjectsAndGroups and the
    // blocker file of WriteFailureIsRaised.
    void TearDown() override { fs::remove_all(Root); }

    std::string File(const char *Name) const { return Dir + Name; }
    TBytes Read(const char *Name) const { return ReadFileBytes(File(Name)); }
    void Write(const char *Name, const TBytes &Bytes) const
    {
        // Dir does not exist until a model or an earlier Write creates it, so the folder is made
        // first.
        ForceDirectories(Dir);
        WriteFileAtomic(File(Name), Bytes);
    }
    // What the user base registers at every start, plus the program's two roles.
    static void AddDefaults(TRoleModel &M)
    {
        // The order fixes the IDs: SysUser 1, Administrator 2, operator 3, engineer 4. The group
        // counter is separate, so the base group with the empty name gets 1.
        M.AddRole("SysUser", "Роль для учетных записей системных пользователей", rotSysUser);
        M.AddRole("Administrator", "Роль для учетных записей администраторов", rotAdmin);
        M.AddGroup("", "Базовая группа объектов доступа");
        M.AddRole("operator", "роль оператора", rotUser);
        M.AddRole("engineer", "роль инженера", rotUser);
    }
    void WriteDefaultSet() const
    {
        TRoleModel M(Dir);
        AddDefaults(M);
        // Closing writes every file, which gives the reference set checked in
        // DefaultSetIsWrittenByteExact.
        M.Close();
    }

    std::string Root;
    std::string Dir;
};

uint32_t U32At(const TBytes &B, size_t Off)
{
    // Little-endian. The cast on the fourth byte keeps that shift unsigned: a byte of 0x80 or
    // more, promoted to int and shifted by 24, would overflow.
    return B[Off] | B[Off + 1] << 8 | B[Off + 2] << 16 | static_cast<uint32_t>(B[Off + 3]) << 24;
}

// Length-prefixed text: the byte at Off is the count and the text follows it. For example,
// "SysUser" at 0 is the byte 7 followed by seven characters.
std::string StrAt(const TBytes &B, size_t Off) { return std::string(B.begin() + Off + 1, B.begin() + Off + 1 + B[Off]); }

TBytes Concat(std::initializer_list<TBytes> Parts)
{
    TBytes All;
    for (const TBytes &P : Parts) All.insert(All.end(), P.begin(), P.end());
    return All;
}

TRoleRec RoleRec(const std::string &Tag, uint32_t ID, TRoleType Type = rotUser, bool Blocked = false)
{
    return TRoleRec{Tag, ID, Type, "d", Blocked};
}

// Returns what() of the std::exception that Action throws, or an empty string when nothing is
// thrown, so comparing with an expected message also fails when no error occurs.
template <typename F> std::string ErrorOf(F Action)
{
    try {
        Action();
    } catch (const std::exception &E) {
        return E.what();
    }
    return {};
}

} // namespace

TEST_F(RoleModelTest, DefaultSetIsWrittenByteExact)
{
    WriteDefaultSet();
    const TBytes Rols = Read(RolesFileName);
    // Role layout traced from these checks: the tag's length byte and 50 bytes at 0..50, a zero
    // byte at 51, the ID at 52..55 and the type at 56 (2 for the system user, 1 for administrator,
    // 0 for an ordinary role). The description's length byte and 255 bytes take 57..312, and
    // 313..315 are zero.
    ASSERT_EQ(Rols.size(), 4 * 316u);
    EXPECT_EQ(StrAt(Rols, 0), "SysUser");
    EXPECT_EQ(Rols[51], 0);
    EXPECT_EQ(U32At(Rols, 52), 1u);
    EXPECT_EQ(Rols[56], 2);
    EXPECT_EQ(StrAt(Rols, 57), "Роль для учетных записей системных пользователей");
    EXPECT_EQ(Rols[313], 0);
    EXPECT_EQ(Rols[314] | Rols[315], 0);
    EXPECT_EQ(U32At(Rols, 316 + 52), 2u);
    EXPECT_EQ(Rols[316 + 56], 1);
    EXPECT_EQ(StrAt(Rols, 3 * 316), "engineer");
    EXPECT_EQ(U32At(Rols, 3 * 316 + 52), 4u);
    EXPECT_EQ(Rols[3 * 316 + 56], 0);

    const TBytes Groups = Read(GroupsFileName);
    // One group of 312 bytes: the empty name has length 0 at 0, the ID is at 52, and the
    // description's length byte plus 255 bytes run from 56 to 311.
    ASSERT_EQ(Groups.size(), 312u);
    EXPECT_EQ(Groups[0], 0);
    EXPECT_EQ(U32At(Groups, 52), 1u);
    EXPECT_EQ(StrAt(Groups, 56), "Базовая группа объектов доступа");

    // With no objects and no grants, both files are written but empty.
    EXPECT_TRUE(Read(AccessObjsFileName).empty());
    EXPECT_TRUE(Read(RulesFileName).empty());
    const TBytes Check = Read(RolesCheckFileName);
    // For this set the check file is four newline-terminated lines, each of them empty.
    EXPECT_EQ(std::string(Check.begin(), Check.end()), "\n\n\n\n");
}

TEST_F(RoleModelTest, ReloadKeepsIDsAndCounters)
{
    {
        TRoleModel M(Dir);
        AddDefaults(M);
        // "temp" takes ID 5 and is deleted, and "last" gets 6. Because 5 is not reused and the
        // counter is restored on reload, the next role gets 7.
        M.AddRole("temp", "", rotUser);
        ASSERT_TRUE(M.DeleteRoleByTag("temp"));
        M.AddRole("last", "", rotUser);
        M.Close();
    }
    TRoleModel M(Dir);
    EXPECT_TRUE(M.IntegrityOK());
    ASSERT_EQ(M.RoleCount(), 5);
    EXPECT_EQ(M.RoleIDByTag("last"), 6u);
    EXPECT_EQ(M.LastRoleID(), 6u);
    EXPECT_EQ(M.AddRole("next", "", rotUser), 7u);
    EXPECT_TRUE(M.IsSysUserRole(1));
    EXPECT_TRUE(M.IsAdminRole(2));
    EXPECT_FALSE(M.IsAdminRole(99));
    EXPECT_EQ(M.RoleTagByID(3), "operator");
    EXPECT_EQ(M.RoleTagByID(99), "");
    // Registering the defaults again keeps every ID.
    AddDefaults(M);
    // Six roles: the five reloaded and "next". The defaults are matched by tag, so none of them is
    // added again.
    EXPECT_EQ(M.RoleCount(), 6);
    EXPECT_EQ(M.GroupCount(), 1);
    EXPECT_EQ(M.GroupIDByName(""), 1u);
}

TEST_F(RoleModelTest, AnUncheckedFileSetIsNeitherLoadedNorOverwritten)
{
    WriteDefaultSet();
    const TBytes Rols = Read(RolesFileName);
    // An altered second line makes the set unmatched, so the model must refuse to load it.
    Write(RolesCheckFileName, TBytes{'\n', 'x', '\n', '\n', '\n'});
    {
        TRoleModel M(Dir);
        EXPECT_FALSE(M.IntegrityOK());
        EXPECT_EQ(M.RoleCount(), 0);
        AddDefaults(M);
        M.AddRole("new", "", rotUser);
        // Commit and Close are both attempted; the final comparison shows that the roles file was
        // not replaced.
        M.Commit();
        M.Close();
    }
    EXPECT_EQ(Read(RolesFileName), Rols);
}

TEST_F(RoleModelTest, ASetCutShortIsNoSetAndIsWrittenWhole)
{
    // What a first write of the set leaves when it is cut short, file by file
    // in the order they are written.
    const char *const Order[] = {AccessObjsFileName, GroupsFileName, RolesFileName, RulesFileName};
    // Kept is how many files of Order remain, from the objects file alone up to all four. The
    // check file is removed in every pass.
    for (size_t Kept = 1; Kept <= 4; ++Kept) {
        SCOPED_TRACE(Kept);
        WriteDefaultSet();
        fs::remove(File(RolesCheckFileName));
        // Files after the first Kept ones are removed, as if writing had stopped there.
        for (size_t I = Kept; I < 4; ++I) fs::remove(File(Order[I]));
        {
            TRoleModel M(Dir);
            EXPECT_TRUE(M.IntegrityOK());
            EXPECT_EQ(M.RoleCount(), 0); // built as for a new database
            AddDefaults(M);
            M.AddRole("later", "", rotUser);
            // After Commit all five files exist, including the ones that were absent before.
            M.Commit();
            for (const char *Name : {RolesFileName, GroupsFileName, AccessObjsFileName, RulesFileName, RolesCheckFileName})
                EXPECT_TRUE(FileExists(File(Name))) << Name;
        }
        // Every later change is kept.
        TRoleModel M(Dir);
        EXPECT_TRUE(M.IntegrityOK());
        // On a fresh build the defaults take IDs 1..4, so "later" gets 5.
        EXPECT_EQ(M.RoleIDByTag("later"), 5u);
        // The next pass starts again from no folder.
        fs::remove_all(Dir);
    }
}

TEST_F(RoleModelTest, MissingCheckLinesReadAsEmpty)
{
    WriteDefaultSet();
    Write(RolesCheckFileName, TBytes{'\n'});
    TRoleModel M(Dir);
    EXPECT_TRUE(M.IntegrityOK());
    EXPECT_EQ(M.RoleCount(), 4);
}

TEST_F(RoleModelTest, InvalidStoredRecordsFailTheLoadAndLeaveTheFiles)
{
    struct Case {
        const char *File;
        TBytes Bytes;
        const char *Error;
    };
    // Each case replaces one file of the default set with a single bad record: a role ID of 0, an
    // empty role tag, a group ID of 0 or an object ID of 0.
    const std::vector<Case> Cases = {
        {RolesFileName, RoleRecToBytes(RoleRec("zero", 0)), "Ошибка: задан недопустимый идентификатор роли!"},
        {RolesFileName, RoleRecToBytes(RoleRec("", 5)), "Ошибка: задан недопустимый тэг роли!"},
        {GroupsFileName, AccessGroupRecToBytes({"g", 0, ""}), "Ошибка: задан недопустимый идентификатор группы объектов!"},
        {AccessObjsFileName, AccessObjRecToBytes({"o", 0, 1, ""}),
         "Ошибка: задан недопустимый идентификатор объекта доступа!"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.File);
        WriteDefaultSet();
        Write(C.File, C.Bytes);
        // The constructor throws, and the message names the field that was refused.
        EXPECT_EQ(ErrorOf([&] { TRoleModel M(Dir); }), C.Error);
        // A failed load leaves the file exactly as it was written.
        EXPECT_EQ(Read(C.File), C.Bytes);
        fs::remove_all(Dir);
    }
}

TEST_F(RoleModelTest, StoredGrantsAreCheckedAndDeduplicated)
{
    WriteDefaultSet();
    Write(AccessObjsFileName,
          Concat({AccessObjRecToBytes({"open", 1, 1, ""}), AccessObjRecToBytes({"run", 2, 1, ""})}));
    // Traced: (2,3) is kept; (1,3) is kept as the second grant; the repeated (2,3) is dropped;
    // object 9 and role 42 match nothing and are dropped. The seven trailing bytes are shorter
    // than a 12-byte record and are ignored.
    TBytes Rules = Concat({AccessRuleRecToBytes({2, 3, rutRule}), AccessRuleRecToBytes({1, 3, rutSysRule}),
                           AccessRuleRecToBytes({2, 3, rutRule}), AccessRuleRecToBytes({9, 3, rutRule}),
                           AccessRuleRecToBytes({1, 42, rutRule})});
    Rules.insert(Rules.end(), 7, 0xFF); // a partial record at the end
    Write(RulesFileName, Rules);
    {
        TRoleModel M(Dir);
        // The object counter resumes from the highest stored object ID.
        EXPECT_EQ(M.LastObjID(), 2u);
        const TRole *Operator = M.GetRole(M.IndexOfRoleTag("operator"));
        ASSERT_NE(Operator, nullptr);
        ASSERT_EQ(Operator->RightCount(), 2);
        EXPECT_EQ(Operator->RightRec(0).ObjID, 2u);
        EXPECT_EQ(Operator->RightRec(1).ObjID, 1u);
        // An index past the end yields a record with ObjID 0 instead of an error.
        EXPECT_EQ(Operator->RightRec(2).ObjID, 0u);
        EXPECT_TRUE(M.RoleHasAccess("run", 3));
        // Role 4, engineer, was given no grant.
        EXPECT_FALSE(M.RoleHasAccess("run", 4));
        EXPECT_TRUE(M.RoleHasAccessByID(1, 3));
        EXPECT_TRUE(M.RoleHasAccessByTags("open", "operator"));
        // An empty tag matches no object.
        EXPECT_FALSE(M.RoleHasAccess("", 3));
        M.Close();
    }
    const TBytes Saved = Read(RulesFileName);
    // 24 bytes are the two surviving 12-byte records: the object at 0, the role at 4 and the type
    // byte at 8, with the second record from 12.
    ASSERT_EQ(Saved.size(), 24u);
    EXPECT_EQ(U32At(Saved, 0), 2u);
    EXPECT_EQ(U32At(Saved, 4), 3u);
    EXPECT_EQ(Saved[8], 0);
    EXPECT_EQ(U32At(Saved, 12), 1u);
    EXPECT_EQ(Saved[20], 0); // every grant is written as an ordinary rule
}

TEST_F(RoleModelTest, RoleRules)
{
    TRoleModel M(Dir);
    AddDefaults(M);
    // An existing tag returns its ID 3 and takes the new type, but keeps its description.
    EXPECT_EQ(M.AddRole("operator", "другое", rotAdmin), 3u);
    EXPECT_EQ(M.GetRole(2)->RoleType(), rotAdmin);
    EXPECT_EQ(M.GetRole(2)->Descr(), "роль оператора");
    EXPECT_FALSE(M.DeleteRoleByTag("operator")); // now an administrator role
    EXPECT_FALSE(M.DeleteRoleByTag("SysUser"));
    // -1 and RoleCount() both lie outside the list and are refused.
    EXPECT_FALSE(M.DeleteRole(-1));
    EXPECT_FALSE(M.DeleteRole(M.RoleCount()));
    EXPECT_TRUE(M.DeleteRoleByTag("engineer"));
    EXPECT_EQ(M.RoleCount(), 3);
    // After the deletion, index 3 is past the end.
    EXPECT_EQ(M.GetRole(3), nullptr);
    EXPECT_THROW(M.AddRole("", "", rotUser), EAccessError);
    EXPECT_EQ(M.LastRoleID(), 5u); // the counter moved on before the role was refused

    TRole *Sys = M.GetRole(0);
    // The system user role ignores SetBlocked(true), while the administrator role takes it.
    Sys->SetBlocked(true);
    EXPECT_FALSE(Sys->Blocked());
    TRole *Admin = M.GetRole(1);
    Admin->SetBlocked(true);
    EXPECT_TRUE(Admin->Blocked());

    // The tag is cut to 50 bytes and the description to 255, the widths of the stored fields.
    const uint32_t Long = M.AddRole(std::string(60, 't'), std::string(300, 'd'), rotUser);
    const TRole *L = M.GetRole(M.IndexOfRoleID(Long));
    EXPECT_EQ(L->Tag(), std::string(50, 't'));
    EXPECT_EQ(L->Descr(), std::string(255, 'd'));
    TRole Cyr("x", "", 1, rotUser);
    // 49 ASCII bytes plus a two-byte UTF-8 letter make 51. Cutting at 50 would split the letter,
    // so all of it is dropped and 49 bytes remain.
    Cyr.SetTag(std::string(49, 'a') + "Ж");
    EXPECT_EQ(Cyr.Tag(), std::string(49, 'a'));
}

TEST_F(RoleModelTest, StoredSystemRoleLoadsUnblocked)
{
    // Both records are stored as blocked. On load the system role loses the flag and the ordinary
    // role keeps it.
    Write(RolesFileName, Concat({RoleRecToBytes(RoleRec("SysUser", 1, rotSysUser, true)),
                                 RoleRecToBytes(RoleRec("blocked", 7, rotUser, true))}));
    Write(GroupsFileName, {});
    Write(AccessObjsFileName, {});
    Write(RulesFileName, {});
    // Four empty check lines, as in the default set, let this hand-made set load.
    Write(RolesCheckFileName, TBytes(4, '\n'));
    TRoleModel M(Dir);
    ASSERT_EQ(M.RoleCount(), 2);
    EXPECT_FALSE(M.GetRole(0)->Blocked());
    EXPECT_TRUE(M.GetRole(1)->Blocked());
    // New IDs continue after the highest stored one: 7 + 1.
    EXPECT_EQ(M.AddRole("new", "", rotUser), 8u);
}

TEST_F(RoleModelTest, AccessObjectsAndGroups)
{
    TRoleModel M(Dir);
    M.AddRole("operator", "", rotUser);
    // An unknown group name falls back to the base group, the one with the empty name. There is
    // none yet, so the call fails and no object is added.
    EXPECT_EQ(ErrorOf([&] { M.AddAccessObj("open", "", "nosuch"); }),
              "Ошибка: не найдена базовая группа объектов доступа");
    EXPECT_EQ(M.ObjCount(), 0);
    M.AddGroup("tools", "");
    // "tools" is a group but not the base group, so the fallback still finds nothing.
    EXPECT_THROW(M.AddAccessObj("open", "", "nosuch"), EAccessError); // the first group is not the base group
    // A name that already exists returns its ID and adds no group.
    EXPECT_EQ(M.AddGroup("tools", "again"), 1u);

    // A second model in its own empty folder.
    TRoleModel Fresh(Root + "/other/");
    Fresh.AddRole("operator", "", rotUser);
    EXPECT_EQ(Fresh.AddGroup("", "base"), 1u);
    EXPECT_EQ(Fresh.AddGroup("tools", ""), 2u);
    // "nosuch" falls back to the base group, ID 1.
    EXPECT_EQ(Fresh.AddAccessObj("open", "d1", "nosuch"), 1u);
    EXPECT_EQ(Fresh.GetAccessObj(0)->GroupID(), 1u);
    EXPECT_EQ(Fresh.GetGroup(1)->MemberCount(), 0); // a new object joins no member list
    // The same tag updates the object in place: it keeps ID 1 and takes the new group and
    // description, and the member list of "tools" gains object index 0.
    EXPECT_EQ(Fresh.AddAccessObj("open", "d2", "tools"), 1u);
    EXPECT_EQ(Fresh.GetAccessObj(0)->GroupID(), 2u);
    EXPECT_EQ(Fresh.GetAccessObj(0)->Descr(), "d2");
    ASSERT_EQ(Fresh.GetGroup(1)->MemberCount(), 1);
    EXPECT_EQ(Fresh.GetGroup(1)->Member(0), 0);
    // Moving the object to the base group removes it from the "tools" list and adds it to the base
    // group's list.
    EXPECT_EQ(Fresh.AddAccessObj("open", "d3", ""), 1u);
    EXPECT_EQ(Fresh.GetGroup(1)->MemberCount(), 0);
    EXPECT_EQ(Fresh.GetGroup(0)->MemberCount(), 1);
    EXPECT_EQ(Fresh.AddAccessObj("", "nameless", "tools"), 2u); // an empty tag finds nothing
    // Each object with an empty tag is new, so this one gets ID 3.
    EXPECT_EQ(Fresh.AddAccessObj("", "nameless", "tools"), 3u);

    EXPECT_TRUE(Fresh.GrantAccessByTag("open", "operator"));
    // Granting the same pair again returns false.
    EXPECT_FALSE(Fresh.GrantAccessByTag("open", "operator"));
    // An ID that names no object or role is refused.
    EXPECT_FALSE(Fresh.GrantAccess(99, 1));
    EXPECT_FALSE(Fresh.GrantAccess(1, 99));
    EXPECT_TRUE(Fresh.RoleHasAccess("open", 1));
    Fresh.RevokeAccessByTag("open", "operator");
    EXPECT_FALSE(Fresh.RoleHasAccess("open", 1));
    Fresh.Close();
    TRoleModel Back(Root + "/other/");
    // All three objects reload, each with the description of its last update.
    EXPECT_EQ(Back.ObjCount(), 3);
    EXPECT_EQ(Back.GetAccessObj(0)->Descr(), "d3");
    EXPECT_EQ(Back.LastGroupID(), 2u);
    EXPECT_EQ(Back.GetGroup(0)->MemberCount(), 0); // member lists are not stored
}

TEST_F(RoleModelTest, ClearEmptiesListsAndCounters)
{
    TRoleModel M(Dir);
    AddDefaults(M);
    M.Clear();
    // Roles, groups and objects are all emptied.
    EXPECT_EQ(M.RoleCount() + M.GroupCount() + M.ObjCount(), 0);
    // The counters are reset as well, so the first new role gets ID 1 again.
    EXPECT_EQ(M.AddRole("again", "", rotUser), 1u);
}

TEST_F(RoleModelTest, WriteFailureIsRaised)
{
    // A regular file named "blocker" makes the folder below it impossible to create, so the
    // model's save in Close raises EInOutError.
    Write("blocker", TBytes{1});
    TRoleModel M(Dir + "blocker/sub/");
    AddDefaults(M);
    EXPECT_THROW(M.Close(), EInOutError);
}
