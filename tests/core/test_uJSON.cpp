/*
 * Exercises TJSONDoc, a writer that builds one-line JSON text and a cursor that reads it back.
 * Writing runs Init, then AddPair, BeginArray, NewItem and EndArray calls, with Level and MaxLevel
 * tracking depth; Text returns the line, and SaveToFile stores it between a leading mark and a
 * line feed. Reading runs Init, then ParseText or LoadFromFile, then ReadValue, EnterArray,
 * SelectItem and LeaveArray, which move through objects and the items of arrays. Random cases
 * compare both directions with nlohmann::ordered_json trees. File cases check whole-file
 * replacement, links, owners and modes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include "AsAnotherUser.h"
#include "FileSizeLimit.h"
#include "uJSON.h"
#include "uTextHelpers.h" // EInOutError, LowerAscii

namespace fs = std::filesystem;

namespace {

// The three bytes that SaveToFile puts before the text and LoadFromFile skips; tests compare whole
// files with Bom prepended.
const std::string Bom = "\xEF\xBB\xBF";

// Reads the file as raw bytes, so comparisons see the leading mark and every line ending
// unchanged.
std::string ReadBytes(const fs::path &Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

// Binary mode stops line-ending translation; the unnamed stream flushes and closes at the end of
// the statement.
void WriteBytes(const fs::path &Path, const std::string &Bytes)
{
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// Gives each test its own empty folder, named from the process id and the test name so that runs
// and tests do not share one; remove_all first clears anything an earlier run left behind.
class JSONFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() /
              ("ujson-" + std::to_string(getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    // Several tests count this folder's entries to show that a save left no extra file behind.
    fs::path Dir;
};

// A document as the project file builds it: root pairs, an array of items
// holding pairs and a nested array, and an empty array.
void BuildSample(TJSONDoc &Doc)
{
    // Init sets Level to 1; the Objects array opens level 2 and IntStr level 3, which is the
    // MaxLevel the nesting test expects.
    Doc.Init();
    Doc.AddPair("Program", "Vorn KDS");
    Doc.AddPair("Name", "Проект \"A\"");
    Doc.BeginArray();
    Doc.NewItem();
    Doc.AddPair("Type", "11");
    Doc.BeginArray();
    Doc.NewItem();
    Doc.AddPair("Line0", "x := 1");
    Doc.NewItem();
    Doc.AddPair("Line1", "C:\\docs");
    // EndArray takes the name, so IntStr becomes a member of the current Objects item, and Color
    // then follows in that same item.
    Doc.EndArray("IntStr");
    Doc.AddPair("Color", "11206655");
    // A NewItem with no pair after it becomes the empty object {} at the end of Objects.
    Doc.NewItem();
    Doc.EndArray("Objects");
    // An array with no NewItem is written as [].
    Doc.BeginArray();
    Doc.EndArray("Links");
}

// The exact text BuildSample must give: "{ " and " }" around members, " : " after a name, ", "
// between members, and no spaces inside brackets or inside empty containers.
const std::string SampleText =
    "{ \"Program\" : \"Vorn KDS\", \"Name\" : \"Проект \\\"A\\\"\", \"Objects\" : "
    "[{ \"Type\" : \"11\", \"IntStr\" : [{ \"Line0\" : \"x := 1\" }, { \"Line1\" : \"C:\\\\docs\" }], "
    "\"Color\" : \"11206655\" }, {}], \"Links\" : [] }";

} // namespace

// Uses the temp folder directly, not the fixture; the file must be the mark, the text and one line
// feed, with nothing after.
TEST(JSONWrite, OnePairFileIsBomTextAndLineFeed)
{
    fs::path File = fs::temp_directory_path() / ("ujson-one-pair-" + std::to_string(getpid()) + ".json");
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("Program", "X");
    Doc.SaveToFile(File.string());
    Doc.Done();
    EXPECT_EQ(ReadBytes(File), Bom + "{ \"Program\" : \"X\" }\n");
    fs::remove(File);
}

TEST(JSONWrite, NestedArraysKeepOrderAndSpacing)
{
    TJSONDoc Doc;
    BuildSample(Doc);
    // Level is back to 1 once every array is closed; MaxLevel keeps the deepest level reached (3,
    // the IntStr items), and only Done resets it to 0.
    EXPECT_EQ(Doc.Level, 1);
    EXPECT_EQ(Doc.MaxLevel, 3);
    EXPECT_EQ(Doc.Text(), SampleText);
    Doc.Done();
    EXPECT_EQ(Doc.MaxLevel, 0);
    Doc.Done(); // a second Done does nothing
    EXPECT_EQ(Doc.MaxLevel, 0);
}

TEST(JSONWrite, EmptyRootAndEmptyItem)
{
    TJSONDoc Doc;
    Doc.Init();
    // A root with no members is written as {}, with no inner space.
    EXPECT_EQ(Doc.Text(), "{}");
    Doc.BeginArray();
    Doc.NewItem();
    Doc.EndArray("A");
    EXPECT_EQ(Doc.Text(), "{ \"A\" : [{}] }");
}

TEST(JSONWrite, EscapesOnlyQuoteBackslashAndControls)
{
    std::string Raw = std::string("q\"b\\s/t\tn\nr\rf\fb\b") + '\x01' + "\x1f" + "Ж€";
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("K", Raw);
    EXPECT_EQ(Doc.Text(), "{ \"K\" : \"q\\\"b\\\\s/t\\tn\\nr\\rf\\fb\\b\\u0001\\u001fЖ€\" }");

    TJSONDoc Back;
    Back.Init();
    // ReadValue lowers the name it is given, and ParseText keeps keys as written, so the text
    // passes through LowercaseKeys before parsing.
    ASSERT_TRUE(Back.ParseText(TJSONDoc::LowercaseKeys(Doc.Text())));
    ASSERT_TRUE(Back.ReadValue("k"));
    EXPECT_EQ(Back.Value, Raw);
}

// Bytes that are no UTF-8 would make the parser refuse the whole text.
TEST(JSONWrite, BytesThatAreNoUtf8GoInAsReplacementCharacters)
{
    TJSONDoc Doc;
    Doc.Init();
    // Both key and value hold bytes that form no valid sequence. In the value, each of the four
    // bad bytes becomes one R, giving R R \" R R, and the quote between them is still escaped.
    Doc.AddPair("K\xFF", "\xCD\xE0\"\xC0\xAF");
    const std::string R = "\xEF\xBF\xBD";
    EXPECT_EQ(Doc.Text(), "{ \"K" + R + "\" : \"" + R + R + "\\\"" + R + R + "\" }");

    TJSONDoc Back;
    Back.Init();
    ASSERT_TRUE(Back.ParseText(TJSONDoc::LowercaseKeys(Doc.Text())));
    // The key is found under its written spelling, "k" followed by R, not under the original byte.
    ASSERT_TRUE(Back.ReadValue("k" + R));
    EXPECT_EQ(Back.Value, R + R + "\"" + R + R);
}

TEST(JSONWrite, NamesKeepCaseAndRepeat)
{
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("DiagN", "1");
    Doc.AddPair("DiagN", "2");
    // A repeated name is written twice, in call order; the writer neither merges nor drops the
    // repeat.
    EXPECT_EQ(Doc.Text(), "{ \"DiagN\" : \"1\", \"DiagN\" : \"2\" }");
}

TEST(JSONWrite, NoArrayOnceTenLevelsWereReached)
{
    TJSONDoc Doc;
    Doc.Init();
    // Twelve BeginArray and NewItem pairs are tried, but Level stops at 10, so the last two pairs
    // add nothing.
    for (int I = 0; I < 12; ++I) {
        Doc.BeginArray();
        Doc.NewItem();
    }
    EXPECT_EQ(Doc.Level, 10);
    EXPECT_EQ(Doc.MaxLevel, 10);
    // Nine EndArray calls close the nine arrays that did open, taking Level from 10 back to 1.
    for (int I = 0; I < 9; ++I)
        Doc.EndArray("A");
    EXPECT_EQ(Doc.Level, 1);
    Doc.BeginArray(); // the limit counts the deepest level ever opened
    EXPECT_EQ(Doc.Level, 1);
    Doc.EndArray("B"); // unmatched: nothing to close
    EXPECT_EQ(Doc.Level, 1);
    // No "B" anywhere in the text shows that the refused array left nothing behind.
    EXPECT_EQ(Doc.Text().find("\"B\""), std::string::npos);
}

TEST(JSONWrite, NothingBeforeInit)
{
    TJSONDoc Doc;
    Doc.BeginArray();
    Doc.AddPair("A", "1");
    Doc.NewItem();
    // Every writing call before Init is ignored, so both counters stay at 0.
    EXPECT_EQ(Doc.Level, 0);
    EXPECT_EQ(Doc.MaxLevel, 0);
}

TEST(JSONLowercaseKeys, KeysOnlyAndSameLength)
{
    // Only key names change: values, escaped quotes inside values and non-ASCII bytes are copied
    // unchanged. Commas after an item's closing brace start no key, while commas inside an item
    // do.
    struct Case {
        std::string In, Out;
    } Cases[] = {
        {"{ \"PROGRAM\" : \"Vorn KDS\" }", "{ \"program\" : \"Vorn KDS\" }"},
        {"{\"A\":\"B\",\"C\":\"D\"}", "{\"a\":\"B\",\"c\":\"D\"}"},
        // an escaped quote inside a value does not end it
        {"{ \"Text\" : \"say \\\"HI\\\", OK\", \"NAME\" : \"X\" }",
         "{ \"text\" : \"say \\\"HI\\\", OK\", \"name\" : \"X\" }"},
        // commas between items introduce no key, commas inside items do
        {"{ \"Objects\" : [{ \"Type\" : \"A\", \"IntStr\" : [{ \"Line0\" : \"B\" }, { \"Line1\" : \"C\" }], "
         "\"Color\" : \"D\" }, { \"X\" : \"E\" }], \"DiagN\" : \"F\" }",
         "{ \"objects\" : [{ \"type\" : \"A\", \"intstr\" : [{ \"line0\" : \"B\" }, { \"line1\" : \"C\" }], "
         "\"color\" : \"D\" }, { \"x\" : \"E\" }], \"diagn\" : \"F\" }"},
        // letters beyond ASCII and non-letters are copied
        {"{ \"ÄB_1\" : \"ÄB\" }", "{ \"Äb_1\" : \"ÄB\" }"},
        {"", ""},
        {"\"A\\", "\"a\\"},
    };
    // The last two inputs are edge cases: empty text, and a quote-opened key ending on a lone
    // backslash, where A is still lowered and the length is kept.
    for (const auto &C : Cases) {
        std::string Out = TJSONDoc::LowercaseKeys(C.In);
        EXPECT_EQ(Out, C.Out) << C.In;
        // Lowering only single ASCII bytes never changes the length, which this check holds for
        // every case.
        EXPECT_EQ(Out.size(), C.In.size());
    }
}

TEST(JSONLowercaseKeys, RefusesArraysDeeperThanElevenLevels)
{
    // Builds { "A" : followed by Depth levels of [{ "K" : around "V"; Depth 11 puts the innermost
    // K inside eleven arrays.
    auto Nested = [](int Depth) {
        std::string S = "{ \"A\" : ";
        for (int I = 0; I < Depth; ++I)
            S += "[{ \"K\" : ";
        S += "\"V\"";
        for (int I = 0; I < Depth; ++I)
            S += " }]";
        return S + " }";
    };
    // At eleven arrays every K is lowered, so no capital K is left. At twelve the pass throws
    // EJSONParser instead of returning text.
    std::string Eleven = TJSONDoc::LowercaseKeys(Nested(11));
    EXPECT_EQ(Eleven.find('K'), std::string::npos);
    EXPECT_THROW(TJSONDoc::LowercaseKeys(Nested(12)), EJSONParser);
}

TEST(JSONRead, EmptyTextsHoldNoValue)
{
    // None of these texts holds a value: empty, whitespace only, only the mark, and the mark with
    // a line feed. ParseText returns false, Level stays 0, and both lookups fail.
    for (std::string Text : {std::string(), std::string(" \r\n\t "), Bom, Bom + "\n"}) {
        TJSONDoc Doc;
        Doc.Init();
        EXPECT_FALSE(Doc.ParseText(Text));
        EXPECT_EQ(Doc.Level, 0);
        EXPECT_FALSE(Doc.ReadValue("a"));
        EXPECT_FALSE(Doc.EnterArray("a"));
        Doc.Done();
    }
}

TEST(JSONRead, MalformedAndWrongRootRaise)
{
    TJSONDoc Doc;
    Doc.Init();
    // A root that parses but is not an object raises EInvalidCast and leaves Level at 0. Syntax
    // errors raise EJSONParser: a trailing comma, a missing close, trailing text, and a number out
    // of double range.
    EXPECT_THROW(Doc.ParseText("[{ \"a\" : \"1\" }]"), EInvalidCast);
    EXPECT_EQ(Doc.Level, 0);
    EXPECT_THROW(Doc.ParseText("\"text\""), EInvalidCast);
    EXPECT_THROW(Doc.ParseText("42"), EInvalidCast);
    EXPECT_THROW(Doc.ParseText("{ \"a\" : \"1\", }"), EJSONParser);
    EXPECT_THROW(Doc.ParseText("{ \"a\" : \"1\""), EJSONParser);
    EXPECT_THROW(Doc.ParseText("{ \"a\" : \"1\" } x"), EJSONParser);
    EXPECT_THROW(Doc.ParseText("{ \"a\" : 1e999 }"), EJSONParser); // a number beyond double
    EXPECT_EQ(Doc.Level, 0);
    // None of the parses succeeded, so no document is left to read from.
    EXPECT_FALSE(Doc.ReadValue("a"));

    // A hundred thousand nested brackets must be refused rather than parsed. Objects count toward
    // the same limit: JSONMaxNesting nested objects parse, and wrapping them in one more object is
    // refused.
    std::string Deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(Doc.ParseText("{ \"a\" : " + Deep + " }"), EJSONParser);
    std::string DeepObjects;
    for (int I = 0; I < JSONMaxNesting; ++I)
        DeepObjects += "{ \"a\" : ";
    DeepObjects += "\"x\"" + std::string(JSONMaxNesting, '}');
    EXPECT_TRUE(Doc.ParseText(DeepObjects));
    EXPECT_THROW(Doc.ParseText("{ \"b\" : " + DeepObjects + " }"), EJSONParser);
    Doc.Done();
}

TEST(JSONRead, ReadValueTakesStringsOnly)
{
    TJSONDoc Doc;
    Doc.Init();
    ASSERT_TRUE(Doc.ParseText(
        "{ \"diagn\" : 1, \"pvn\" : \"1\", \"b\" : true, \"n\" : null, \"arr\" : [], \"obj\" : {}, \"e\" : \"\" }"));
    // Each lookup first sets Value to "stale", so a failed ReadValue is shown to clear Value to
    // empty. Only string members count; the name is lowered first, so "DiagN" finds diagn, which
    // is the number 1, and fails. The empty string in "e" is found, with Value empty.
    struct Case {
        const char *Name;
        bool Found;
        const char *Value;
    } Cases[] = {
        {"DiagN", false, ""}, {"PVN", true, "1"}, {"pvn", true, "1"}, {"b", false, ""}, {"n", false, ""},
        {"arr", false, ""},   {"obj", false, ""}, {"e", true, ""},    {"missing", false, ""},
    };
    for (const auto &C : Cases) {
        Doc.Value = "stale";
        EXPECT_EQ(Doc.ReadValue(C.Name), C.Found) << C.Name;
        EXPECT_EQ(Doc.Value, C.Value) << C.Name;
    }
}

TEST(JSONRead, WalksArraysAndItems)
{
    TJSONDoc Doc;
    Doc.Init();
    ASSERT_TRUE(Doc.ParseText(TJSONDoc::LowercaseKeys(
        "{ \"Diagrams\" : [{ \"Name\" : \"D0\", \"Objects\" : [{ \"Type\" : \"11\" }, \"x\", { \"Type\" : \"12\" }] }, "
        "{ \"Name\" : \"D1\" }], \"Name\" : \"root\", \"Links\" : \"none\" }")));

    // EnterArray accepts the key in any case and sets Count to the array length and Level to 2,
    // but selects no item until SelectItem is called.
    ASSERT_TRUE(Doc.EnterArray("Diagrams"));
    EXPECT_EQ(Doc.Count, 2);
    EXPECT_EQ(Doc.Level, 2);
    EXPECT_FALSE(Doc.ReadValue("Name")); // entering selects nothing
    Doc.SelectItem(0);
    ASSERT_TRUE(Doc.EnterArray("OBJECTS"));
    EXPECT_EQ(Doc.Count, 3);
    // Index 2 is the second object. Index 1 is the string "x", which SelectItem refuses with
    // EInvalidCast, and indices outside 0 to Count-1 throw std::out_of_range.
    Doc.SelectItem(2);
    ASSERT_TRUE(Doc.ReadValue("type"));
    EXPECT_EQ(Doc.Value, "12");
    EXPECT_THROW(Doc.SelectItem(1), EInvalidCast);
    EXPECT_THROW(Doc.SelectItem(3), std::out_of_range);
    EXPECT_THROW(Doc.SelectItem(-1), std::out_of_range);
    // LeaveArray returns true when there was an inner array to leave.
    EXPECT_TRUE(Doc.LeaveArray());
    ASSERT_TRUE(Doc.ReadValue("Name")); // back in the item selected before
    EXPECT_EQ(Doc.Value, "D0");
    // Item 1 (D1) has no Objects, so EnterArray fails and Level stays 2. The next LeaveArray
    // closes Diagrams, and the one after has nothing to close at Level 1, so it returns false.
    Doc.SelectItem(1);
    EXPECT_FALSE(Doc.EnterArray("Objects"));
    EXPECT_TRUE(Doc.LeaveArray());
    EXPECT_FALSE(Doc.LeaveArray());
    EXPECT_EQ(Doc.Level, 1);

    ASSERT_TRUE(Doc.ReadValue("name"));
    EXPECT_EQ(Doc.Value, "root");
    ASSERT_TRUE(Doc.EnterArray("Links")); // a member that is no array holds nothing
    EXPECT_EQ(Doc.Count, 0);
    // With Count at 0, even index 0 is out of range.
    EXPECT_THROW(Doc.SelectItem(0), std::out_of_range);
    EXPECT_TRUE(Doc.LeaveArray());
    EXPECT_FALSE(Doc.EnterArray("Servers"));
    Doc.Done();
}

TEST(JSONRead, NoArrayEnteredAtLevelTen)
{
    // Ten arrays are nested under a. Nine are entered, reaching Level 10, and the tenth is refused
    // although it exists, leaving Level unchanged: the reader, like the writer, opens nothing at
    // Level 10.
    std::string Text = "{ \"a\" : ";
    for (int I = 0; I < 10; ++I)
        Text += "[{ \"a\" : ";
    Text += "\"x\"";
    for (int I = 0; I < 10; ++I)
        Text += " }]";
    Text += " }";
    TJSONDoc Doc;
    Doc.Init();
    ASSERT_TRUE(Doc.ParseText(Text));
    for (int I = 0; I < 9; ++I) {
        ASSERT_TRUE(Doc.EnterArray("a"));
        Doc.SelectItem(0);
    }
    EXPECT_EQ(Doc.Level, 10);
    EXPECT_FALSE(Doc.EnterArray("a"));
    EXPECT_EQ(Doc.Level, 10);
}

TEST_F(JSONFiles, WrittenFileReadsBackWithAnyKeyCase)
{
    TJSONDoc Doc;
    BuildSample(Doc);
    std::string File = (Dir / "p.json").string();
    Doc.SaveToFile(File);
    Doc.Done();

    // Each key, with its quotes, is replaced by its capital form in the saved file, so a value
    // that merely contains the same letters is left alone.
    std::string Upper = ReadBytes(File);
    for (const char *Key : {"Program", "Objects", "IntStr", "Line0", "Type"}) {
        std::string From = std::string("\"") + Key + "\"", To = From;
        for (char &C : To)
            C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        for (size_t At = Upper.find(From); At != std::string::npos; At = Upper.find(From, At + 1))
            Upper.replace(At, From.size(), To);
    }
    WriteBytes(Dir / "upper.json", Upper);

    // Both files must read the same: LoadFromFile matches keys whatever their case in the file.
    for (const std::string &Name : {File, (Dir / "upper.json").string()}) {
        TJSONDoc Read;
        Read.Init();
        ASSERT_TRUE(Read.LoadFromFile(Name));
        ASSERT_TRUE(Read.ReadValue("Program"));
        EXPECT_EQ(Read.Value, "Vorn KDS");
        ASSERT_TRUE(Read.EnterArray("Objects"));
        Read.SelectItem(0);
        ASSERT_TRUE(Read.EnterArray("IntStr"));
        Read.SelectItem(1);
        ASSERT_TRUE(Read.ReadValue("Line1"));
        EXPECT_EQ(Read.Value, "C:\\docs");
        Read.Done();
    }
}

TEST_F(JSONFiles, LoadSkipsBomAndTakesLineBreaks)
{
    // CRLF breaks between members are whitespace to the parser, and the key written as B is found
    // through the lower-case "b".
    WriteBytes(Dir / "crlf.json", Bom + "{\r\n \"A\" : \"1\",\r\n \"B\" : \"2\"\r\n}\r\n");
    TJSONDoc Doc;
    Doc.Init();
    ASSERT_TRUE(Doc.LoadFromFile((Dir / "crlf.json").string()));
    ASSERT_TRUE(Doc.ReadValue("b"));
    EXPECT_EQ(Doc.Value, "2");

    // A file holding only the mark has no value, like empty text. A missing path and a folder
    // raise EInOutError instead.
    WriteBytes(Dir / "bom.json", Bom);
    EXPECT_FALSE(Doc.LoadFromFile((Dir / "bom.json").string()));
    EXPECT_EQ(Doc.Level, 0);
    EXPECT_THROW(Doc.LoadFromFile((Dir / "missing.json").string()), EInOutError);
    EXPECT_THROW(Doc.LoadFromFile(Dir.string()), EInOutError);
    Doc.Done();
}

TEST_F(JSONFiles, SaveReplacesWholeFileAndKeepsItsMode)
{
    fs::path File = Dir / "p.json";
    // The old file is longer than the new text and has mode 0640. After the save it holds exactly
    // the new bytes with no old tail, still has 0640, and the folder has one entry, so no
    // temporary file is left.
    WriteBytes(File, std::string(5000, 'x'));
    ::chmod(File.c_str(), 0640);
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("A", "1");
    Doc.SaveToFile(File.string());
    EXPECT_EQ(ReadBytes(File), Bom + "{ \"A\" : \"1\" }\n");
    struct stat St {};
    ASSERT_EQ(::stat(File.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

TEST_F(JSONFiles, FailedSaveLeavesOldFileAndNoLeftovers)
{
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("A", "1");

    // The disk fills up while the new text is written.
    WriteBytes(Dir / "full.json", "old");
    {
        // While DiskFull is in scope the save throws EInOutError, and the old bytes survive, so
        // the target is never partly overwritten.
        TFileSizeLimit DiskFull(4);
        EXPECT_THROW(Doc.SaveToFile((Dir / "full.json").string()), EInOutError);
    }
    EXPECT_EQ(ReadBytes(Dir / "full.json"), "old");

    // The target is a folder: the finished temporary file cannot replace it.
    fs::create_directory(Dir / "sub.json");
    WriteBytes(Dir / "sub.json" / "keep", "kept");
    // Replacing a folder fails, and the folder's contents stay as they were.
    EXPECT_THROW(Doc.SaveToFile((Dir / "sub.json").string()), EInOutError);
    EXPECT_EQ(ReadBytes(Dir / "sub.json" / "keep"), "kept");

    // A path through folders that do not exist also fails. Afterwards the fixture folder holds
    // only full.json and sub.json, so none of the failed saves left a file behind.
    EXPECT_THROW(Doc.SaveToFile((Dir / "no" / "such" / "p.json").string()), EInOutError);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

TEST_F(JSONFiles, NameAsLongAsTheFileSystemAllowsIsSaved)
{
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("A", "1");
    // Both names are exactly 255 bytes, the second with multibyte letters. Each save must still
    // succeed and replace the old content, and two entries at the end mean nothing extra was left.
    for (const std::string &Name : {std::string(250, 'p') + ".json", "Проект" + std::string(238, 'p') + ".json"}) {
        ASSERT_EQ(Name.size(), 255u);
        const fs::path File = Dir / Name;
        WriteBytes(File, "old");
        Doc.SaveToFile(File.string());
        EXPECT_EQ(ReadBytes(File), Bom + "{ \"A\" : \"1\" }\n");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

namespace {

// The entries of a folder, as a count: what a save leaves behind shows in it.
long EntriesOf(const fs::path &Folder)
{
    // Counts every entry, hidden ones included, because directory_iterator skips only . and ..
    return std::distance(fs::directory_iterator(Folder), fs::directory_iterator());
}

} // namespace

// A project kept in one place and reached through links: a save writes the
// file the link names, in its own folder, and the links stay as they were.
TEST_F(JSONFiles, SaveThroughALinkReplacesTheFileItNamesAndKeepsTheLink)
{
    // Three links in Work reach Real/p.json: a relative one, a chain through the first link, and
    // an absolute one. After each save the link text is unchanged, the real file holds the new
    // bytes with mode 0640, and Real and Work keep 1 and 3 entries.
    const fs::path Real = Dir / "real", Work = Dir / "work";
    fs::create_directories(Real);
    fs::create_directories(Work);
    const fs::path Project = Real / "p.json";
    fs::create_symlink("../real/p.json", Work / "p.json");
    fs::create_symlink("p.json", Work / "chain.json");
    fs::create_symlink(Project, Work / "absolute.json");
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("A", "new");
    const std::string New = Bom + "{ \"A\" : \"new\" }\n";

    for (const char *Link : {"p.json", "chain.json", "absolute.json"}) {
        const fs::path Through = Work / Link;
        const fs::path Names = fs::read_symlink(Through);
        WriteBytes(Project, "old");
        ::chmod(Project.c_str(), 0640);
        Doc.SaveToFile(Through.string());
        ASSERT_TRUE(fs::is_symlink(Through)) << Link;
        EXPECT_EQ(fs::read_symlink(Through), Names) << Link;
        EXPECT_EQ(ReadBytes(Project), New) << Link;
        struct stat St {};
        ASSERT_EQ(::stat(Project.c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 07777, 0640u) << Link;
        EXPECT_EQ(EntriesOf(Real), 1) << Link;
        EXPECT_EQ(EntriesOf(Work), 3) << Link;

        // A save that fails leaves the file and the link as they were.
        WriteBytes(Project, "old");
        {
            // With DiskFull again, the real file keeps "old", and Real still holds one entry, so
            // the failed save left nothing there.
            TFileSizeLimit DiskFull(4);
            EXPECT_THROW(Doc.SaveToFile(Through.string()), EInOutError) << Link;
        }
        EXPECT_EQ(ReadBytes(Project), "old") << Link;
        EXPECT_EQ(fs::read_symlink(Through), Names) << Link;
        EXPECT_EQ(EntriesOf(Real), 1) << Link;
    }

    // A link that names no file yet is saved over, as any name is.
    fs::create_symlink("../real/new.json", Work / "new.json");
    // The result is a regular file at the link's own path in Work, and the link's target
    // Real/new.json is never created.
    Doc.SaveToFile((Work / "new.json").string());
    EXPECT_FALSE(fs::is_symlink(Work / "new.json"));
    EXPECT_EQ(ReadBytes(Work / "new.json"), New);
    EXPECT_FALSE(fs::exists(Real / "new.json"));
}

// A project in a folder shared by a group: whoever saves it, the group's
// members can still write it. Only root may give a file away, so a member of
// the group becomes its owner; an owner outside the group cannot keep the
// group, and then the group he gives it has no more rights than anyone.
TEST_F(JSONFiles, SaveKeepsTheGroupAndTheOwnerWhereTheSaverMaySetThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to other users and groups takes root";
    // Numeric ids are enough here, because chown accepts ids that no named user has.
    const uid_t Owner = 1234, Member = 1235;
    const gid_t Staff = 50, OwnersGroup = 1234, MembersGroup = 1235;
    // The shared folder: its owner and the group may write in it, without the set-group bit.
    ASSERT_EQ(::chown(Dir.c_str(), Owner, Staff), 0);
    ASSERT_EQ(::chmod(Dir.c_str(), 0775), 0);
    const fs::path File = Dir / "p.json";
    // Each case gives who saves (uid, gid and extra groups), the mode before the save, then the
    // owner, group and mode expected after. Set-user-id and set-group-id bits are dropped. When
    // the owner is outside Staff, the group becomes his own, and the group bits fall to the
    // others' bits: 0664 becomes 0644, and 02660 becomes 0600.
    const struct {
        const char *Who;
        uid_t Uid;
        gid_t Gid;
        std::vector<gid_t> Groups;
        mode_t Mode;
        uid_t NewUid;
        gid_t NewGid;
        mode_t NewMode;
    } Cases[] = {
        {"root", 0, 0, {0}, 0664, Owner, Staff, 0664},
        {"a member of the group", Member, MembersGroup, {Staff}, 0664, Member, Staff, 0664},
        {"a member, the file set-user-id", Member, MembersGroup, {Staff}, 04664, Member, Staff, 0664},
        {"the owner outside the group", Owner, OwnersGroup, {}, 0664, Owner, OwnersGroup, 0644},
        {"the owner outside the group, set-group-id", Owner, OwnersGroup, {}, 02660, Owner, OwnersGroup, 0600},
    };
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("A", "1");
    for (const auto &C : Cases) {
        WriteBytes(File, "old");
        // Every case starts again from a file owned by Owner and Staff, undoing what the previous
        // save changed.
        ASSERT_EQ(::chown(File.c_str(), Owner, Staff), 0);
        ASSERT_EQ(::chmod(File.c_str(), C.Mode), 0);
        // The callback reaches return true only when SaveToFile did not throw.
        EXPECT_TRUE(SucceedsAs(C.Uid, C.Gid, C.Groups, [&] {
            Doc.SaveToFile(File.string());
            return true;
        })) << C.Who;
        EXPECT_EQ(ReadBytes(File), Bom + "{ \"A\" : \"1\" }\n") << C.Who;
        struct stat St {};
        ASSERT_EQ(::stat(File.c_str(), &St), 0);
        EXPECT_EQ(St.st_uid, C.NewUid) << C.Who;
        EXPECT_EQ(St.st_gid, C.NewGid) << C.Who;
        EXPECT_EQ(St.st_mode & 07777, C.NewMode) << C.Who;
        EXPECT_EQ(EntriesOf(Dir), 1) << C.Who;
    }
}

namespace {

using TTree = nlohmann::ordered_json;

// The one-line form the file has always had, rendered from the library's own
// tree; the library quotes the strings.
std::string OneLine(const TTree &Value)
{
    std::string Out;
    // Matches the writer's format: "{ " members " }", {} when empty, and arrays joined by ", "
    // with no inner spaces. Names go through dump, so they are escaped exactly like values.
    if (Value.is_object()) {
        if (Value.empty())
            return "{}";
        for (const auto &[Name, Member] : Value.items())
            Out += (Out.empty() ? "{ " : ", ") + TTree(Name).dump() + " : " + OneLine(Member);
        return Out + " }";
    }
    if (Value.is_array()) {
        for (const auto &Element : Value)
            Out += (Out.empty() ? "" : ", ") + OneLine(Element);
        return "[" + Out + "]";
    }
    // Only strings occur as leaves in these trees, so dump gives the library's quoting and
    // escaping.
    return Value.dump();
}

// Texts with every kind of byte the writer must quote or keep.
std::string RandomText(std::mt19937 &Random)
{
    // Fifteen pieces: letters, quote, backslash, slash, two named controls, two bare controls,
    // multibyte letters, a space, a digit and brackets. Up to six pieces are joined, and zero
    // pieces gives an empty text.
    static const char *const Pieces[] = {"a", "Z", "\"", "\\", "/", "\n", "\t", "\x01", "\x1f", "Ж", "€", " ", "0", "{", "]"};
    std::string Text;
    for (int I = std::uniform_int_distribution<int>(0, 6)(Random); I > 0; --I)
        Text += Pieces[std::uniform_int_distribution<size_t>(0, std::size(Pieces) - 1)(Random)];
    return Text;
}

// Fills the current object of Doc and Tree alike with pairs and arrays of
// items; names are unique within an object, as the tree keeps one of each.
// Nine levels at the most: a document that reaches ten opens no more arrays.
void WriteRandomObject(TJSONDoc &Doc, TTree &Tree, std::mt19937 &Random, int Arrays)
{
    // Up to four members. The "#M" suffix keeps names distinct even when RandomText repeats, so
    // the tree, which keeps one value per name, matches the writer.
    const int Members = std::uniform_int_distribution<int>(0, 4)(Random);
    for (int M = 0; M < Members; ++M) {
        const std::string Name = RandomText(Random) + "#" + std::to_string(M);
        // Two in three members are pairs. Arrays counts the arrays around this object, and once it
        // reaches 8 only pairs are made.
        if (Arrays >= 8 || std::uniform_int_distribution<int>(0, 2)(Random) > 0) {
            const std::string Text = RandomText(Random);
            Doc.AddPair(Name, Text);
            Tree[Name] = Text;
            continue;
        }
        Doc.BeginArray();
        TTree Items = TTree::array();
        // Zero to three items; zero items gives [], as an empty library array is rendered.
        for (int I = std::uniform_int_distribution<int>(0, 3)(Random); I > 0; --I) {
            Doc.NewItem();
            TTree Item = TTree::object();
            WriteRandomObject(Doc, Item, Random, Arrays + 1);
            Items.push_back(std::move(Item));
        }
        Doc.EndArray(Name);
        Tree[Name] = std::move(Items);
    }
}

} // namespace

TEST(JSONWrite, RandomDocumentsAreTheLibrarysTreeInOneLine)
{
    // The fixed seed makes the 300 rounds the same on every run. Each text must equal OneLine of
    // the tree and also parse back to an equal tree, which checks escaping in both directions.
    std::mt19937 Random(25);
    for (int Round = 0; Round < 300; ++Round) {
        TJSONDoc Doc;
        Doc.Init();
        TTree Tree = TTree::object();
        WriteRandomObject(Doc, Tree, Random, 0);
        ASSERT_EQ(Doc.Level, 1);
        const std::string Text = Doc.Text();
        ASSERT_EQ(Text, OneLine(Tree)) << "round " << Round;
        ASSERT_EQ(TTree::parse(Text), Tree) << "round " << Round;
    }
}

TEST(JSONWrite, ArrayOpenedBetweenItemsBelongsToNothing)
{
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("A", "1");
    Doc.BeginArray();
    Doc.BeginArray(); // no item to hold it
    // This item and its pair belong to the inner array, which nothing holds, so EndArray("Inner")
    // drops them together.
    Doc.NewItem();
    Doc.AddPair("Lost", "x");
    Doc.EndArray("Inner");
    EXPECT_EQ(Doc.Text(), "{ \"A\" : \"1\" }"); // the outer array is still open
    Doc.NewItem();
    Doc.AddPair("Kept", "y");
    // Only the item added after the inner array closed reaches the text.
    Doc.EndArray("Outer");
    Doc.AddPair("B", "2");
    EXPECT_EQ(Doc.Text(), "{ \"A\" : \"1\", \"Outer\" : [{ \"Kept\" : \"y\" }], \"B\" : \"2\" }");
}

namespace {

// Project-shaped texts (the shape whose keys the lower-casing pass knows):
// objects of scalars and arrays, arrays of objects and scalars, keys from a
// small pool in any case so that names repeat.
void RandomShapedObject(std::string &Text, std::mt19937 &Random, int Arrays)
{
    // Several spellings of the same name, plus one key holding an escaped quote, so the
    // lower-cased text repeats names.
    static const char *const Keys[] = {"name", "Name", "NAME", "items", "Items", "x1", "X1", "Line0", "e\\\"q"};
    auto Pick = [&](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); };
    Text += '{';
    for (int M = Pick(6); M > 0; --M) {
        // The key is dumped so its escapes are valid, and the separator varies between " : " and
        // ":".
        Text += TTree(Keys[Pick(int(std::size(Keys)))]).dump() + (Pick(2) ? " : " : ":");
        // Choices 0 to 4 are scalars and strings, and 5 and 6 open an array. From Arrays 10 on
        // only 0 to 4 are drawn, so arrays nest at most ten deep, within what LowercaseKeys
        // accepts.
        switch (Arrays >= 10 ? Pick(5) : Pick(7)) {
        case 0: Text += "12"; break;
        case 1: Text += "true"; break;
        case 2: Text += "null"; break;
        case 3: case 4: Text += TTree(RandomText(Random)).dump(); break;
        default:
            Text += '[';
            for (int I = Pick(4); I > 0; --I) {
                // One item in five is a string, which SelectItem must refuse.
                if (Pick(5) == 0)
                    Text += "\"scalar\"";
                else
                    RandomShapedObject(Text, Random, Arrays + 1);
                Text += I > 1 ? ", " : "";
            }
            Text += ']';
        }
        Text += M > 1 ? ", " : "";
    }
    Text += '}';
}

// Walks Doc and the library's tree of the lower-cased text side by side and
// compares every lookup the cursor offers.
void ExpectSameReading(TJSONDoc &Doc, const TTree &Object, const std::string &Where)
{
    // Tries several spellings and one absent name. The tree comes from lower-cased text, so the
    // name is lowered with LowerAscii before it is looked up there.
    for (std::string Name : {"name", "NAME", "Items", "items", "X1", "line0", "e\\\"q", "absent"}) {
        const auto Found = Object.find(LowerAscii(Name));
        const bool IsString = Found != Object.end() && Found->is_string();
        EXPECT_EQ(Doc.ReadValue(Name), IsString) << Where << Name;
        EXPECT_EQ(Doc.Value, IsString ? Found->get<std::string>() : "") << Where << Name;
        // EnterArray succeeds for any existing member, array or not, unless Level has reached
        // JSONMaxLevel; a member that is not an array enters with Count 0.
        const bool Enters = Found != Object.end() && Doc.Level < JSONMaxLevel;
        ASSERT_EQ(Doc.EnterArray(Name), Enters) << Where << Name;
        if (!Enters)
            continue;
        const TTree Empty = TTree::array();
        const TTree &Array = Found->is_array() ? *Found : Empty;
        const int32_t Count = Doc.Count; // entering an inner array changes it
        ASSERT_EQ(Count, int32_t(Array.size())) << Where << Name;
        for (int32_t I = 0; I < Count; ++I) {
            // Scalars in an array are counted but cannot be selected. Objects are walked in turn,
            // with a path such as "round 3: items[1]." for messages.
            if (!Array[size_t(I)].is_object()) {
                EXPECT_THROW(Doc.SelectItem(I), EInvalidCast) << Where << Name;
                continue;
            }
            Doc.SelectItem(I);
            ExpectSameReading(Doc, Array[size_t(I)], Where + Name + "[" + std::to_string(I) + "].");
        }
        // One past the end throws, and LeaveArray must succeed so the enclosing item is current
        // again for the next name.
        EXPECT_THROW(Doc.SelectItem(Count), std::out_of_range);
        ASSERT_TRUE(Doc.LeaveArray());
    }
}

} // namespace

TEST_F(JSONFiles, FilesReadAsTheLibrarysTreeOfTheLowerCasedText)
{
    std::mt19937 Random(113);
    for (int Round = 0; Round < 200; ++Round) {
        std::string Text;
        RandomShapedObject(Text, Random, 0);
        WriteBytes(Dir / "r.json", Bom + Text + "\n");
        TJSONDoc Doc;
        Doc.Init();
        ASSERT_TRUE(Doc.LoadFromFile((Dir / "r.json").string())) << Text;
        // The reader keeps the last of repeated names, so the expected tree is parsed from the
        // same lower-cased text, where repeats collapse the same way.
        const TTree Tree = TTree::parse(TJSONDoc::LowercaseKeys(Text));
        ExpectSameReading(Doc, Tree, "round " + std::to_string(Round) + ": ");
        ASSERT_EQ(Doc.Level, 1);
        // Stops at the first failing round and prints its text, so that round can be rerun from
        // the message.
        if (HasFailure()) {
            ADD_FAILURE() << Text;
            return;
        }
    }
}

TEST_F(JSONFiles, ManyMembersAreAllFoundAndTheLastDuplicateWins)
{
    // Twenty thousand members check that no lookup misses in a large object. After lowering, KEY7
    // repeats Key7 and ITEMS repeats Items, and the later of each wins.
    constexpr int N = 20000;
    std::string Text = Bom + "{ \"Items\" : [{ \"A\" : \"first\" }]";
    for (int I = 0; I < N; ++I)
        Text += ", \"Key" + std::to_string(I) + "\" : \"" + std::to_string(I) + "\"";
    Text += ", \"KEY7\" : \"seven again\", \"ITEMS\" : \"no array\" }\n";
    WriteBytes(Dir / "many.json", Text);

    TJSONDoc Doc;
    Doc.Init();
    ASSERT_TRUE(Doc.LoadFromFile((Dir / "many.json").string()));
    for (int I : {0, 1, 6, 8, N / 2, N - 1}) {
        ASSERT_TRUE(Doc.ReadValue("key" + std::to_string(I))) << I;
        EXPECT_EQ(Doc.Value, std::to_string(I));
    }
    ASSERT_TRUE(Doc.ReadValue("Key7"));
    EXPECT_EQ(Doc.Value, "seven again");
    // Key20000 was never written, since the loop stops at N-1.
    EXPECT_FALSE(Doc.ReadValue("key" + std::to_string(N)));
    ASSERT_TRUE(Doc.EnterArray("items")); // the later string hides the array
    EXPECT_EQ(Doc.Count, 0);
}

TEST_F(JSONFiles, KeysAreMatchedWhateverTheirSpellingInTheFile)
{
    // An escaped capital and a key after an object-valued member of an item
    // are keys like any other.
    WriteBytes(Dir / "keys.json",
               "{ \"N\\u0041ME\" : \"escaped\", \"Items\" : [{ \"Inner\" : { \"Deep\" : \"d\" }, \"AFTER\" : \"a\" }] }");
    TJSONDoc Doc;
    Doc.Init();
    ASSERT_TRUE(Doc.LoadFromFile((Dir / "keys.json").string()));
    ASSERT_TRUE(Doc.ReadValue("name"));
    EXPECT_EQ(Doc.Value, "escaped");
    ASSERT_TRUE(Doc.EnterArray("items"));
    Doc.SelectItem(0);
    ASSERT_TRUE(Doc.ReadValue("After"));
    EXPECT_EQ(Doc.Value, "a");
    // Inner holds an object, not a string, so ReadValue refuses it.
    EXPECT_FALSE(Doc.ReadValue("Inner"));

    // Text given to ParseText itself keeps its keys as written.
    ASSERT_TRUE(Doc.ParseText("{ \"Name\" : \"x\", \"low\" : \"y\" }"));
    // Without lower-casing the stored key stays "Name", while ReadValue looks up the lowered name
    // and misses; "LOW" is lowered and finds "low".
    EXPECT_FALSE(Doc.ReadValue("Name"));
    EXPECT_TRUE(Doc.ReadValue("LOW"));
}
