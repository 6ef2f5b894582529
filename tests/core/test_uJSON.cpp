#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "FileSizeLimit.h"
#include "uJSON.h"
#include "uTextHelpers.h" // EInOutError

namespace fs = std::filesystem;

namespace {

const std::string Bom = "\xEF\xBB\xBF";

std::string ReadBytes(const fs::path &Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

void WriteBytes(const fs::path &Path, const std::string &Bytes)
{
    std::ofstream(Path, std::ios::binary) << Bytes;
}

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
    fs::path Dir;
};

// A document as the project file builds it: root pairs, an array of items
// holding pairs and a nested array, and an empty array.
void BuildSample(TJSONDoc &Doc)
{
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
    Doc.EndArray("IntStr");
    Doc.AddPair("Color", "11206655");
    Doc.NewItem();
    Doc.EndArray("Objects");
    Doc.BeginArray();
    Doc.EndArray("Links");
}

const std::string SampleText =
    "{ \"Program\" : \"Vorn KDS\", \"Name\" : \"Проект \\\"A\\\"\", \"Objects\" : "
    "[{ \"Type\" : \"11\", \"IntStr\" : [{ \"Line0\" : \"x := 1\" }, { \"Line1\" : \"C:\\\\docs\" }], "
    "\"Color\" : \"11206655\" }, {}], \"Links\" : [] }";

} // namespace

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
    ASSERT_TRUE(Back.ParseText(TJSONDoc::LowercaseKeys(Doc.Text())));
    ASSERT_TRUE(Back.ReadValue("k"));
    EXPECT_EQ(Back.Value, Raw);
}

TEST(JSONWrite, NamesKeepCaseAndRepeat)
{
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("DiagN", "1");
    Doc.AddPair("DiagN", "2");
    EXPECT_EQ(Doc.Text(), "{ \"DiagN\" : \"1\", \"DiagN\" : \"2\" }");
}

TEST(JSONWrite, NoArrayOnceTenLevelsWereReached)
{
    TJSONDoc Doc;
    Doc.Init();
    for (int I = 0; I < 12; ++I) {
        Doc.BeginArray();
        Doc.NewItem();
    }
    EXPECT_EQ(Doc.Level, 10);
    EXPECT_EQ(Doc.MaxLevel, 10);
    for (int I = 0; I < 9; ++I)
        Doc.EndArray("A");
    EXPECT_EQ(Doc.Level, 1);
    Doc.BeginArray(); // the limit counts the deepest level ever opened
    EXPECT_EQ(Doc.Level, 1);
    Doc.EndArray("B"); // unmatched: nothing to close
    EXPECT_EQ(Doc.Level, 1);
    EXPECT_EQ(Doc.Text().find("\"B\""), std::string::npos);
}

TEST(JSONWrite, NothingBeforeInit)
{
    TJSONDoc Doc;
    Doc.BeginArray();
    Doc.AddPair("A", "1");
    Doc.NewItem();
    EXPECT_EQ(Doc.Level, 0);
    EXPECT_EQ(Doc.MaxLevel, 0);
}

TEST(JSONLowercaseKeys, KeysOnlyAndSameLength)
{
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
    for (const auto &C : Cases) {
        std::string Out = TJSONDoc::LowercaseKeys(C.In);
        EXPECT_EQ(Out, C.Out) << C.In;
        EXPECT_EQ(Out.size(), C.In.size());
    }
}

TEST(JSONLowercaseKeys, RefusesArraysDeeperThanElevenLevels)
{
    auto Nested = [](int Depth) {
        std::string S = "{ \"A\" : ";
        for (int I = 0; I < Depth; ++I)
            S += "[{ \"K\" : ";
        S += "\"V\"";
        for (int I = 0; I < Depth; ++I)
            S += " }]";
        return S + " }";
    };
    std::string Eleven = TJSONDoc::LowercaseKeys(Nested(11));
    EXPECT_EQ(Eleven.find('K'), std::string::npos);
    EXPECT_THROW(TJSONDoc::LowercaseKeys(Nested(12)), EJSONParser);
}

TEST(JSONRead, EmptyTextsHoldNoValue)
{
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
    EXPECT_THROW(Doc.ParseText("[{ \"a\" : \"1\" }]"), EInvalidCast);
    EXPECT_EQ(Doc.Level, 0);
    EXPECT_THROW(Doc.ParseText("\"text\""), EInvalidCast);
    EXPECT_THROW(Doc.ParseText("42"), EInvalidCast);
    EXPECT_THROW(Doc.ParseText("{ \"a\" : \"1\", }"), EJSONParser);
    EXPECT_THROW(Doc.ParseText("{ \"a\" : \"1\""), EJSONParser);
    EXPECT_THROW(Doc.ParseText("{ \"a\" : \"1\" } x"), EJSONParser);
    EXPECT_EQ(Doc.Level, 0);
    EXPECT_FALSE(Doc.ReadValue("a"));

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

    ASSERT_TRUE(Doc.EnterArray("Diagrams"));
    EXPECT_EQ(Doc.Count, 2);
    EXPECT_EQ(Doc.Level, 2);
    EXPECT_FALSE(Doc.ReadValue("Name")); // entering selects nothing
    Doc.SelectItem(0);
    ASSERT_TRUE(Doc.EnterArray("OBJECTS"));
    EXPECT_EQ(Doc.Count, 3);
    Doc.SelectItem(2);
    ASSERT_TRUE(Doc.ReadValue("type"));
    EXPECT_EQ(Doc.Value, "12");
    EXPECT_THROW(Doc.SelectItem(1), EInvalidCast);
    EXPECT_THROW(Doc.SelectItem(3), std::out_of_range);
    EXPECT_THROW(Doc.SelectItem(-1), std::out_of_range);
    EXPECT_TRUE(Doc.LeaveArray());
    ASSERT_TRUE(Doc.ReadValue("Name")); // back in the item selected before
    EXPECT_EQ(Doc.Value, "D0");
    Doc.SelectItem(1);
    EXPECT_FALSE(Doc.EnterArray("Objects"));
    EXPECT_TRUE(Doc.LeaveArray());
    EXPECT_FALSE(Doc.LeaveArray());
    EXPECT_EQ(Doc.Level, 1);

    ASSERT_TRUE(Doc.ReadValue("name"));
    EXPECT_EQ(Doc.Value, "root");
    ASSERT_TRUE(Doc.EnterArray("Links")); // a member that is no array holds nothing
    EXPECT_EQ(Doc.Count, 0);
    EXPECT_THROW(Doc.SelectItem(0), std::out_of_range);
    EXPECT_TRUE(Doc.LeaveArray());
    EXPECT_FALSE(Doc.EnterArray("Servers"));
    Doc.Done();
}

TEST(JSONRead, NoArrayEnteredAtLevelTen)
{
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

    std::string Upper = ReadBytes(File);
    for (const char *Key : {"Program", "Objects", "IntStr", "Line0", "Type"}) {
        std::string From = std::string("\"") + Key + "\"", To = From;
        for (char &C : To)
            C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        for (size_t At = Upper.find(From); At != std::string::npos; At = Upper.find(From, At + 1))
            Upper.replace(At, From.size(), To);
    }
    WriteBytes(Dir / "upper.json", Upper);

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
    WriteBytes(Dir / "crlf.json", Bom + "{\r\n \"A\" : \"1\",\r\n \"B\" : \"2\"\r\n}\r\n");
    TJSONDoc Doc;
    Doc.Init();
    ASSERT_TRUE(Doc.LoadFromFile((Dir / "crlf.json").string()));
    ASSERT_TRUE(Doc.ReadValue("b"));
    EXPECT_EQ(Doc.Value, "2");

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
        TFileSizeLimit DiskFull(4);
        EXPECT_THROW(Doc.SaveToFile((Dir / "full.json").string()), EInOutError);
    }
    EXPECT_EQ(ReadBytes(Dir / "full.json"), "old");

    // The target is a folder: the finished temporary file cannot replace it.
    fs::create_directory(Dir / "sub.json");
    WriteBytes(Dir / "sub.json" / "keep", "kept");
    EXPECT_THROW(Doc.SaveToFile((Dir / "sub.json").string()), EInOutError);
    EXPECT_EQ(ReadBytes(Dir / "sub.json" / "keep"), "kept");

    EXPECT_THROW(Doc.SaveToFile((Dir / "no" / "such" / "p.json").string()), EInOutError);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

TEST_F(JSONFiles, NameAsLongAsTheFileSystemAllowsIsSaved)
{
    TJSONDoc Doc;
    Doc.Init();
    Doc.AddPair("A", "1");
    for (const std::string &Name : {std::string(250, 'p') + ".json", "Проект" + std::string(238, 'p') + ".json"}) {
        ASSERT_EQ(Name.size(), 255u);
        const fs::path File = Dir / Name;
        WriteBytes(File, "old");
        Doc.SaveToFile(File.string());
        EXPECT_EQ(ReadBytes(File), Bom + "{ \"A\" : \"1\" }\n");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}
