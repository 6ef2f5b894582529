/*
 * Tests of the script engine TScript. Each test loads source lines, compiles them into Code with a
 * parallel Slots vector, sometimes sets variable values, and executes. It then checks variable
 * values, the compiled text, the check message or the thrown error. RunScript keeps the order the
 * engine needs: LoadFromStrings, then Compile, then binding, then Execute, because the source's
 * variables have their indices only after Compile. Value looks a name up through FindOrAddVar, so
 * case folding and the thirty-character cut apply to the lookup just as they do to the source.
 * Vars is used from index 1 to VarCount, and entry 0 is never a variable.
 */
#include <gtest/gtest.h>

#include "uExpression.h"
#include "uScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Compiles, binds the given values as the callers do (exact names) and runs.
TScript RunScript(const Strings &Source, const std::map<std::string, double> &Bound = {})
{
    TScript S;
    S.LoadFromStrings(Source);
    S.Compile();
    // Only names that Compile found are bound. An entry of Bound that matches no Vars[I].Name
    // exactly, such as another case spelling, is ignored, as the binding cases below show.
    for (int32_t I = 1; I <= S.VarCount; ++I) {
        auto It = Bound.find(S.Vars[I].Name);
        if (It != Bound.end()) {
            S.Vars[I].Value = It->second;
            // Compile leaves VarIndex at -1 (VariablesAndBinding checks it). A bound variable gets
            // 0 here, and ListingMemoAndFiles then lists the bound x as _x.
            S.Vars[I].VarIndex = 0;
        }
    }
    // Execute is reached even when Compile failed; ErrorsStopTheRunButNotTheProgram shows that a
    // broken source then runs nothing.
    S.Execute();
    return S;
}

// The value of a script variable, found as the compiler finds it.
double Value(TScript &S, const std::string &Name)
{
    int32_t Count = S.VarCount;
    // FindOrAddVar adds an unknown name rather than failing, so a grown VarCount is the only sign
    // that Name was not in the script. The added entry's value is returned all the same.
    int32_t I = S.FindOrAddVar(Name);
    EXPECT_EQ(S.VarCount, Count) << "no variable " << Name;
    return S.Vars[I].Value;
}

// One run of a script: Bound values are set after Compile, and Expected values are read after
// Execute through the same folded lookup as Value.
struct RunCase {
    const char *Title;
    Strings Source;
    std::map<std::string, double> Bound;
    std::map<std::string, double> Expected;
};

// Each case compiles without error and leaves its variables at the expected values.
void ExpectRuns(const std::vector<RunCase> &Cases)
{
    for (const RunCase &C : Cases) {
        SCOPED_TRACE(C.Title);
        TScript S = RunScript(C.Source, C.Bound);
        // After a failed compile or run every expected value is meaningless, so the case stops
        // here and reports the engine's message.
        ASSERT_TRUE(S.Ok) << S.Message;
        // The tolerance is relative above 1 and absolute below it: for 2e20 it is 2e8, and for
        // 0.000002 it is 1e-12.
        for (const auto &[Name, Expected] : C.Expected)
            EXPECT_NEAR(Value(S, Name), Expected, 1e-12 * std::max(1.0, std::fabs(Expected))) << Name;
    }
}

} // namespace

TEST(Script, RunsAssignmentsConditionsAndLoops)
{
    // Loops test their end after the body and the step. So for i=5:1 runs once and leaves i at 6,
    // and for i=3:-1:1 steps to 2, finds 2>1 and stops with s=3. For i=1:2:9 adds 1+3+5+7+9=25 and
    // stops at 11. A line that fails, such as 1/0, 2x, 7 % 2 or a comparison past the double
    // range, leaves its target unchanged, which is why those cases preset it. 7%2 without blanks
    // loses the % and reads 72.
    const std::vector<RunCase> Cases = {
        {"blanks around =", {"x = 1", "y=1"}, {}, {{"x", 1}, {"y", 1}}},
        {"bound input", {"y = x + 1"}, {{"x", 2}}, {{"y", 3}}},
        {"no target", {"x + 1"}, {{"x", 2}}, {{"_result", 3}}},
        {"decimal comma", {"x = 1,5 * 2"}, {}, {{"x", 3}}},
        {"if false skips", {"if x>1", "y=5", "end"}, {{"x", 1}}, {{"y", 0}}},
        {"if true runs", {"if x>1", "y=5", "end"}, {{"x", 2}}, {{"y", 5}}},
        {"if 0.3 runs", {"if x", "y=5", "end"}, {{"x", 0.3}}, {{"y", 5}}},
        {"if-else by two ifs", {"if x>1", "y=1", "end", "if x<=1", "y=2", "end"}, {{"x", 0}}, {{"y", 2}}},
        {"for three passes", {"for i=1:3", "n=n+1", "end"}, {}, {{"n", 3}, {"i", 4}}},
        {"for start above limit", {"for i=5:1", "n=n+1", "end"}, {}, {{"n", 1}, {"i", 6}}},
        {"for with step", {"for i=1:2:9", "s=s+i", "end"}, {}, {{"s", 25}, {"i", 11}}},
        {"for with blanks", {"for i 1 10", "n=n+1", "end"}, {}, {{"n", 10}}},
        {"negative step tests at the end", {"for i=3:-1:1", "s=s+i", "end"}, {}, {{"s", 3}, {"i", 2}}},
        {"negative limit", {"for i=-5:1:-3", "n=n+1", "end"}, {}, {{"n", 3}, {"i", -2}}},
        {"negative step and limit", {"for i=0:-1:-3", "n=n+1", "end"}, {}, {{"n", 1}, {"i", -1}}},
        {"if inside for", {"for i=1:4", "if i>2", "a=a+1", "end", "b=b+1", "end"}, {}, {{"a", 2}, {"b", 4}}},
        {"nested loops", {"for i=1:3", "for j=1:4", "n=n+1", "end", "end"}, {}, {{"n", 12}}},
        {"one variable across case", {"Temp = 1", "TEMP = TEMP + 1"}, {{"Temp", 5}}, {{"Temp", 2}}},
        {"function kept", {"a = sin(b)"}, {{"b", 0}}, {{"a", 0}}},
        {"fact is a variable", {"a = 9", "a = fact(3)"}, {}, {{"a", 9}}},
        {"percent dropped", {"a=7%2"}, {}, {{"a", 72}}},
        {"percent with blanks", {"a = 9", "a = 7 % 2"}, {}, {{"a", 9}}},
        {"negative value substituted", {"y = x*3"}, {{"x", -2}}, {{"y", -6}}},
        {"negative value in parentheses", {"y = x^2", "z = 3*x"}, {{"x", -2}}, {{"y", 4}, {"z", -6}}},
        {"endx and end; close blocks", {"if x>1", "y=5", "endx=1", "if x>1", "z=5", "end;"}, {{"x", 1}},
         {{"y", 0}, {"z", 0}}},
        {"short for line is a statement", {"for i=7"}, {}, {{"i", 7}}},
        {"second decimal point dropped", {"x = 1.2.3"}, {}, {{"x", 1.23}}},
        {"number token swallows letters", {"y = 4", "y = 2x", "z = 1E5"}, {}, {{"y", 4}, {"z", 100000}}},
        {"point inside a name", {"a.b = 3", "c = a.b*2"}, {}, {{"a.b", 3}, {"c", 6}}},
        {"brackets and quotes dropped", {"x = [\"2\"]"}, {}, {{"x", 2}}},
        {"pi is a variable", {"a = 5", "a = pi"}, {}, {{"a", 0}}},
        {"comparison beyond the double range fails", {"c = 5", "c = x = y"}, {{"x", 1.5e308}, {"y", -1.5e308}},
         {{"c", 5}}},
        {"small value substituted", {"y = x*2"}, {{"x", 0.000001}}, {{"y", 0.000002}}},
        {"large value substituted", {"y = x*2"}, {{"x", 1e20}}, {{"y", 2e20}}},
        {"result rounding down to the largest double", {"y = x*1.79769313486231575"}, {{"x", 1e308}},
         {{"y", std::numeric_limits<double>::max()}}},
        {"tiny value is zero", {"y = x+1"}, {{"x", 1e-9}}, {{"y", 1}}},
        {"failed line keeps target", {"y = 4", "y = 1/0"}, {}, {{"y", 4}}},
        {"comparison and logic", {"c = x>1 and x<3"}, {{"x", 2}}, {{"c", 1}}},
        {"end without block", {"end", "x=2"}, {}, {{"x", 2}}},
    };
    ExpectRuns(Cases);
}

TEST(Script, NamesKeepTheLettersOfEveryScript)
{
    // A no-break space in UTF-8, spliced between two letters below.
    const std::string Nbsp = "\u00A0";
    // A dropped character joins its neighbours into one name, so t° is the name t and a—b is ab. A
    // byte that starts no valid UTF-8, like \x80, is dropped the same way.
    const std::vector<RunCase> Cases = {
        {"bound name", {"уровень = уровень + 1"}, {{"уровень", 10}}, {{"уровень", 11}}},
        {"letter before a digit", {"x = Т1 * 2"}, {{"Т1", 5}}, {{"x", 10}}},
        {"condition", {"if уровень > 10", "y = 1", "end", "if уровень > 11", "z = 1", "end"}, {{"уровень", 11}},
         {{"y", 1}, {"z", 0}}},
        {"loop variable", {"for к=1:3", "n=n+к", "end"}, {}, {{"n", 6}, {"к", 4}}},
        {"scripts mixed in one name", {"tНасос_2 = 4", "y = tНасос_2 + 1"}, {}, {{"tНасос_2", 4}, {"y", 5}}},
        {"other scripts", {"é = 1", "Δ = é + 1", "压力 = Δ * 2"}, {}, {{"é", 1}, {"Δ", 2}, {"压力", 4}}},
        {"number token swallows letters", {"y = 4", "y = 2х"}, {}, {{"y", 4}}},
        // Among them those that would act as operators if kept: an ellipsis
        // as points, a line separator as a blank, an interrobang as "!".
        {"other characters outside ASCII dropped",
         {"t° = 5", "a—b = 2", "c" + Nbsp + "d = 3", "p\x80q = 6", "e…f = 7", "g\u2028h = 8", "i‽j = 9"}, {},
         {{"t", 5}, {"ab", 2}, {"cd", 3}, {"pq", 6}, {"ef", 7}, {"gh", 8}, {"ij", 9}}},
    };
    ExpectRuns(Cases);

    // The evaluator meets the variable's index, never its name.
    TScript S;
    S.LoadFromStrings({"уровень = уровень + 1"});
    S.Compile();
    // Each variable becomes $ and its index in three digits, so уровень, the first variable,
    // appears as $001.
    EXPECT_EQ(S.Code, Strings{"$001 + 1"});
    ASSERT_EQ(S.VarCount, 1);
    EXPECT_EQ(S.Vars[1].Name, "уровень");
}

// A name is one name whatever the case of its letters, in every script, by
// Unicode's simple case folding (one letter for one letter). The variable
// keeps the name as first written, and only that binds a project variable.
TEST(Script, NamesAreOneWhateverTheCaseOfTheirLetters)
{
    // The first spelling becomes Vars[].Name and RunScript binds by exact name. Binding Уровень to
    // 10 gives 11, while binding уровень matches nothing, so the variable starts at 0 and ends at
    // 1. ß has no one-letter capital, so STRASSE stays apart from straße, and the lookup of
    // strasse finds STRASSE.
    const std::vector<RunCase> Cases = {
        {"Cyrillic", {"Темп = 1", "темп = темп + 5", "ТЕМП = тЕмП * 2"}, {}, {{"Темп", 12}}},
        {"Latin", {"Temp = 1", "temp = temp + 5"}, {}, {{"Temp", 6}}},
        {"Latin beyond A to Z", {"Łódź = 1", "ŁÓDŹ = łódź + 1", "É = 3", "é = é + 1"}, {}, {{"Łódź", 2}, {"É", 4}}},
        {"Greek with its final sigma", {"ΣΟΣ = 1", "σοσ = σος + 1"}, {}, {{"ΣΟΣ", 2}}},
        {"Armenian and Georgian capitals", {"Ա = 1", "ա = ա + 1", "Ⴀ = 3", "ⴀ = ⴀ + 1"}, {}, {{"Ա", 2}, {"Ⴀ", 4}}},
        {"the first spelling binds", {"Уровень = уровень + 1"}, {{"Уровень", 10}}, {{"уровень", 11}}},
        {"another spelling binds nothing", {"Уровень = уровень + 1"}, {{"уровень", 10}}, {{"Уровень", 1}}},
        {"no letter for two", {"straße = 1", "STRASSE = 2", "Straße = straße + 1"}, {}, {{"straße", 2}, {"strasse", 2}}},
        {"look-alikes of two scripts stay two", {"Tемп = 1", "Темп = 2"}, {}, {{"Tемп", 1}, {"Темп", 2}}},
    };
    ExpectRuns(Cases);

    TScript S = RunScript({"Темп = 1", "темп = темп + 5"});
    ASSERT_EQ(S.VarCount, 1);
    EXPECT_EQ(S.Vars[1].Name, "Темп");
    // The later spellings compile to the same $001, and a line that assigns a constant compiles to
    // the constant alone.
    EXPECT_EQ(S.Code, (Strings{"1", "$001 + 5"}));
}

TEST(Script, NamesAreCutAndLimitedByCharacters)
{
    // Thirty two-byte letters make sixty bytes, so the limit counts characters, not bytes.
    const std::string Thirty = "жжжжжжжжжжжжжжжжжжжжжжжжжжжжжж";
    const std::string ThirtyOne = Thirty + "ж";
    // Thirty letters of two bytes each make a name that fits, in a statement
    // and as a loop variable; a thirty-first is refused in both.
    TScript Fits = RunScript({Thirty + " = 1", "for " + Thirty + "=1:2", "end"});
    ASSERT_TRUE(Fits.Ok) << Fits.Message;
    // The loop over 1:2 makes two passes and steps once more, leaving 3.
    EXPECT_EQ(Value(Fits, Thirty), 3);
    // Messages number the failing line from 0 and then give the total of lines checked.
    EXPECT_EQ(RunScript({ThirtyOne + " = 1"}).Message,
              " Строка 0: Имя длиннее 30 символов: " + ThirtyOne + " |Проверено 1 строк. Есть ошибки!");
    EXPECT_EQ(RunScript({"for " + ThirtyOne + "=1:2", "end"}).Message,
              " Строка 0: Неверная переменная цикла: " + ThirtyOne + " |Проверено 2 строк. Есть ошибки!");

    // A name found from outside is cut after its thirtieth character, never inside one.
    TScript S;
    const std::string Latin29 = "abcdefghijklmnopqrstuvwxyzabc";
    // FindOrAddVar cuts the name instead of refusing it: 31 letters come back as the first 30.
    EXPECT_EQ(S.Vars[S.FindOrAddVar(ThirtyOne)].Name, Thirty);
    // 29 ASCII letters plus ж make 30 characters in 31 bytes, and a cut at 30 bytes would split ж.
    EXPECT_EQ(S.Vars[S.FindOrAddVar(Latin29 + "жы")].Name, Latin29 + "ж");
}

// The traps of the language that the README names, each as written there.
TEST(Script, TrapsKeptForStoredProcedures)
{
    // A point with no digit before it is dropped, so .5 + 1 reads as 5 + 1 = 6. A signed exponent,
    // or a unit after digits, fails the line and leaves the preset 4 or 7. t° is bound under a
    // name the compiled script never uses, since it knows only t, so x = 0 + 1.
    const std::vector<RunCase> Cases = {
        {"point without its leading zero dropped", {"a = .5 + 1", "b = 0.5 + 1"}, {}, {{"a", 6}, {"b", 1.5}}},
        {"signed exponent fails the line", {"a = 4", "a = 2.5e-3 * 1000", "b = 0.0025 * 1000"}, {},
         {{"a", 4}, {"b", 2.5}}},
        {"percent is no operator", {"a = 4", "a = 10 % 3", "b=10%3"}, {}, {{"a", 4}, {"b", 103}}},
        {"other characters leave a name", {"x = t° + 1"}, {{"t°", 5}}, {{"x", 1}, {"t", 0}}},
        {"a letter after digits joins the number",
         {"t = 7", "t = 5min", "t = 5мин", "x = 7", "x = 20º", "d = 7", "d = 5µs", "t_мин = 5"}, {},
         {{"t", 7}, {"x", 7}, {"d", 7}, {"t_мин", 5}}},
        {"letters outside A to Z are kept in a name", {"x = Т1 * 2"}, {{"Т1", 5}}, {{"x", 10}}},
        {"look-alike letters make two names", {"Tемп = 5", "y = Темп"}, {}, {{"y", 0}, {"Tемп", 5}}},
    };
    ExpectRuns(Cases);
}

TEST(Script, CompiledFormWithSlotsAndJumps)
{
    struct CompileCase {
        Strings Source;
        Strings Code;
        std::vector<int32_t> Slots;
    };
    // Slots holds one entry per Code line plus a closing 0. In these cases an assignment's slot is
    // its target's index, and it is 0 when there is none (= 3). A line with no target stores to
    // _result (x + 1, slot 2). An @ line's slot is a line index: 3 in the if case, the line after
    // the body, and 1 in the loop, the body's first line. A second = becomes P, AND becomes &, and
    // (b) without blanks gets a leading 1*.
    const std::vector<CompileCase> Cases = {
        {{"y = x + 1"}, {"$002 + 1"}, {1, 0}},
        {{"x + 1"}, {"$001 + 1"}, {2, 0}},
        {{"= 3"}, {"3"}, {0, 0}},
        {{"x = 2 = 3"}, {"2 P 3"}, {1, 0}},
        {{"a=(b)"}, {"1*($002)"}, {1, 0}},
        {{"a = (b)"}, {"($002)"}, {1, 0}},
        {{"a = sin(b) AND c"}, {"SIN($002) & $003"}, {1, 0}},
        {{"if x>1", "y=2", "end"}, {"$002>1", "@", "2", "0"}, {1, 3, 3, 4, 0}},
        {{"for i=1:3", "s=s+i", "end"},
         {"1", "$002+$001", "0", "$001+1", "$001>3", "@"},
         {1, 2, 3, 1, 4, 1, 0}},
        {{"for i=0:-0.5:-5678.4", "end"}, {"0", "0", "$001-0.5", "$001>(-5678)", "@"}, {1, 2, 1, 3, 1, 0}},
        {{"for i=0:0.000001:0.00002", "end"}, {"0", "0", "$001+0.000001", "$001>0.00002", "@"}, {1, 2, 1, 3, 1, 0}},
    };
    for (const CompileCase &C : Cases) {
        SCOPED_TRACE(C.Source[0]);
        TScript S;
        S.LoadFromStrings(C.Source);
        S.Compile();
        ASSERT_TRUE(S.Ok) << S.Message;
        EXPECT_EQ(S.Code, C.Code);
        EXPECT_EQ(S.Slots, C.Slots);
        // SlotCount counts Code lines, not the closing 0 of Slots.
        EXPECT_EQ(S.SlotCount, static_cast<int32_t>(S.Code.size()));
    }
}

TEST(Script, CheckMessages)
{
    // Comment lines and lines of two characters are counted as checked but never fail. The fifth
    // nested for is Строка 4 because lines count from 0. The converter's own text for E5 passes
    // through unchanged.
    const std::vector<std::pair<Strings, std::string>> Cases = {
        {{}, "Нет текста для проверки"},
        {{"// note", "% note"}, "Проверено 2 строк. Успешно!"},
        {{"x=1", "", "ab"}, "Проверено 3 строк. Успешно!"},
        {{"abc="}, " Строка 0: Нет выражения |Проверено 1 строк. Есть ошибки!"},
        {{"x=1", "y = :::"}, " Строка 1: Нет выражения |Проверено 2 строк. Есть ошибки!"},
        {{"if x>1", "y=1"}, " Строка 0: Нет end для if |Проверено 2 строк. Есть ошибки!"},
        {{"for i=1:10", "y=1"}, " Строка 0: Нет end для for |Проверено 2 строк. Есть ошибки!"},
        {{"for i=1:E5", "end"}, " Строка 0: \"E5\" is an invalid float |Проверено 2 строк. Есть ошибки!"},
        {{"for 3=1:10", "end"}, " Строка 0: Неверная переменная цикла: 3 |Проверено 2 строк. Есть ошибки!"},
        {{"for sin=1:10", "end"}, " Строка 0: Неверная переменная цикла: sin |Проверено 2 строк. Есть ошибки!"},
        {{"a234567890123456789012345678901 = 1"},
         " Строка 0: Имя длиннее 30 символов: a234567890123456789012345678901 |Проверено 1 строк. Есть ошибки!"},
        {{"for a=1:2", "for b=1:2", "for c=1:2", "for d=1:2", "for e=1:2", "end", "end", "end", "end", "end"},
         " Строка 4: Больше 4 вложенных циклов |Проверено 10 строк. Есть ошибки!"},
    };
    for (const auto &[Source, Expected] : Cases) {
        SCOPED_TRACE(Source.empty() ? "empty" : Source[0]);
        TScript S;
        S.LoadFromStrings(Source);
        S.Compile();
        EXPECT_EQ(S.Message, Expected);
        // Only a success message ends in Успешно!, and Compiled must agree with Ok, so a failed
        // compile leaves the script uncompiled.
        EXPECT_EQ(S.Ok, Expected.ends_with("Успешно!"));
        EXPECT_EQ(S.Compiled, S.Ok);
    }
}

// A line of two characters or fewer is skipped, counted in characters: "я="
// as "x=", and "яя" compiles to nothing, whatever the bytes of its letters.
TEST(Script, LinesOfTwoCharactersOrFewerAreSkipped)
{
    // The emoji pair is eight bytes but two characters, \x80 counts as one character, and blanks
    // around € do not lift that line past the limit.
    for (const std::string Line : {"x=", "я=", "яя", "ж1", "  €  ", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\x80="}) {
        SCOPED_TRACE(Line);
        TScript S;
        S.LoadFromStrings({Line});
        S.Compile();
        EXPECT_EQ(S.Message, "Проверено 1 строк. Успешно!");
        EXPECT_TRUE(S.Code.empty());
        EXPECT_EQ(S.VarCount, 0);
    }
    // Three characters, so this line compiles.
    TScript Three = RunScript({"я=1", "я=я+1"});
    ASSERT_TRUE(Three.Ok) << Three.Message;
    EXPECT_EQ(Value(Three, "я"), 2);
}

TEST(Script, RefusesTheThousandthVariable)
{
    Strings Source;
    for (int I = 1; I <= 1000; ++I)
        Source.push_back("v" + std::to_string(I) + " = 1");
    TScript S;
    S.LoadFromStrings(Source);
    S.Compile();
    EXPECT_FALSE(S.Ok);
    // VarCount stays at MaxScriptVars, and the error falls on Строка 999, the thousandth line,
    // since lines count from 0.
    EXPECT_EQ(S.VarCount, MaxScriptVars);
    EXPECT_EQ(S.Message, " Строка 999: Больше 999 переменных |Проверено 1000 строк. Есть ошибки!");

    Source.pop_back(); // 999 variables fit
    // Loading and compiling the same TScript again starts afresh, so nothing from the failed
    // compile counts.
    S.LoadFromStrings(Source);
    S.Compile();
    EXPECT_TRUE(S.Ok);
    EXPECT_EQ(S.Code.back(), "1");
}

TEST(Script, ErrorsStopTheRunButNotTheProgram)
{
    // A compile error runs nothing.
    TScript Broken = RunScript({"x = 5", "abc="});
    EXPECT_FALSE(Broken.Ok);
    // x = 5 comes before the bad line yet stays 0, because a compile error stops Execute before
    // any line runs.
    EXPECT_EQ(Value(Broken, "x"), 0);

    // A loop that never ends stops at the line limit with a clear error.
    TScript Endless;
    // A step of 0 never moves i off 1, so the loop's own test never ends it.
    Endless.LoadFromStrings({"for i=1:0:2", "n=n+1", "end"});
    Endless.Compile();
    ASSERT_TRUE(Endless.Ok);
    // A low limit keeps the test quick.
    Endless.LineLimit = 1000;
    try {
        Endless.Execute();
        FAIL() << "no error";
    } catch (const std::runtime_error &E) {
        EXPECT_STREQ(E.what(), "Ошибка: скрипт остановлен после 1000 выполненных строк (бесконечный цикл?)");
    }
    // More than 100 passes ran before the stop, so the limit counts executed lines, not source
    // lines.
    EXPECT_GT(Value(Endless, "n"), 100);

    // A result beyond the range of a double is the floating-point error.
    TScript Huge;
    Huge.LoadFromStrings({"y = 2", "y = x*x"});
    Huge.Compile();
    // Set after Compile, so x*x is 1e600, past the double range.
    Huge.Vars[Huge.FindOrAddVar("x")].Value = 1e300;
    EXPECT_THROW(Huge.Execute(), EMathError);
    // The failing line does not write its target, so y keeps the 2 from the line before.
    EXPECT_EQ(Value(Huge, "y"), 2);
}

TEST(Script, LongAndDeepLinesGetTheirValue)
{
    std::string Sum = "s = x";
    for (int I = 1; I < 5000; ++I)
        Sum += " + x";
    const std::string Deep = "d = " + std::string(1001, '(') + "x" + std::string(1001, ')');
    // Five thousand terms and 1001 nested parentheses; with x bound to 1, s must be 5000 and d
    // must be 1.
    TScript S = RunScript({"s = 7", "d = 7", Sum, Deep}, {{"x", 1}});
    ASSERT_TRUE(S.Ok) << S.Message;
    EXPECT_EQ(Value(S, "s"), 5000);
    EXPECT_EQ(Value(S, "d"), 1);
}

TEST(Script, WorkIsBoundedInTimeAsWellAsInLines)
{
    // The first run sets no TimeLimit, so the 2 s in this text is the default limit.
    const std::string TimeMessage = "Ошибка: скрипт остановлен после 2 с выполнения (бесконечный цикл?)";
    auto RunError = [](TScript &S) -> std::string {
        try {
            S.Execute();
        } catch (const std::runtime_error &E) {
            return E.what();
        }
        return "no error";
    };

    // Heavy lines in a loop that never ends meet the time limit long before
    // the line limit.
    std::string Heavy = "x = 0";
    // About a hundred sin terms make each pass heavy.
    while (Heavy.size() < 900)
        Heavy += "+sin(x)*2";
    {
        TScript S;
        S.LoadFromStrings({"for i=1:0:2", Heavy, "end"});
        S.Compile();
        ASSERT_TRUE(S.Ok) << S.Message;
        EXPECT_EQ(RunError(S), TimeMessage);
    }

    // One line that takes long to evaluate on its own is stopped inside the evaluation.
    std::string Huge = "y = 1";
    // About 150,000 multiplications in a single line.
    while (Huge.size() < 300'000)
        Huge += "*2";
    TScript S;
    S.LoadFromStrings({"x = 1", Huge});
    S.Compile();
    ASSERT_TRUE(S.Ok);
    S.TimeLimit = std::chrono::milliseconds(50);
    // The message gives the limit in seconds, so 50 ms reads as 0.05.
    EXPECT_EQ(RunError(S), "Ошибка: скрипт остановлен после 0.05 с выполнения (бесконечный цикл?)");
    // x = 1 ran before the stop, while y never received its value and stays 0.
    EXPECT_EQ(Value(S, "x"), 1);
    EXPECT_EQ(Value(S, "y"), 0);
}

TEST(Script, OddSourcesNeitherCrashNorHang)
{
    std::string ManyParts = "for i=1";
    for (int I = 0; I < 300; ++I)
        ManyParts += ":" + std::to_string(I);
    std::string LongLine = "x = 1";
    for (int I = 0; I < 3000; ++I)
        LongLine += "+(1";
    // Bare keywords, the $ and @ that the compiled form itself uses, a for with 300 colon parts,
    // 3000 unclosed parentheses, a step-0 loop nested in one whose start passes its limit, and
    // chains of = signs.
    const std::vector<Strings> Sources = {
        {"for", "for i", "if", "if ", "end end end"},
        {"$$$ = @@@", "@", "$001 = 2", "x = ((((", "x = ))))", "x = )1+1("},
        {ManyParts, "n=n+1", "end"},
        {LongLine},
        {"if x", "for i=1:2", "end", "end", "end", "end"},
        {"for i=1:0", "for j=0:0:1", "n=n+1", "end", "end"},
        {"x = y = z = 1", "=", "==", "x === 2", "x ! = 3", "x = 3!!"},
        {"x = 1.2.3,4", "y = 2x", "z = x.y + 1", "w = fact(fact(2))"},
    };
    for (const Strings &Source : Sources) {
        SCOPED_TRACE(Source[0].substr(0, 40));
        TScript S;
        S.LoadFromStrings(Source);
        S.Compile();
        // Sources that compile to an endless loop are stopped after 10000 executed lines.
        S.LineLimit = 10000;
        try {
            S.Execute();
        } catch (const std::runtime_error &) {
            // the line limit or the floating-point error: a clear error, not a hang
        }
        // Whatever the source, Compile keeps SlotCount equal to the number of Code lines.
        EXPECT_EQ(S.SlotCount, static_cast<int32_t>(S.Code.size()));
    }
}

TEST(Script, ExecuteWithoutCompileRunsNothing)
{
    TScript S;
    S.LoadFromStrings({"x = 5"});
    // Execute compiles an uncompiled script and returns without running it.
    S.Execute();
    EXPECT_TRUE(S.Compiled);
    EXPECT_EQ(Value(S, "x"), 0);
    // Now compiled, the second call runs the line.
    S.Execute();
    EXPECT_EQ(Value(S, "x"), 5);
}

TEST(Script, VariablesAndBinding)
{
    TScript S;
    S.LoadFromStrings({"Temp = 1", "TEMP = 2", "_if = 0"});
    S.Compile();
    ASSERT_EQ(S.VarCount, 2);
    EXPECT_EQ(S.Vars[1].Name, "Temp");
    EXPECT_EQ(S.Vars[1].VarIndex, -1);
    // IfVar records the index of _if, here 2, after the single folded name Temp.
    EXPECT_EQ(S.IfVar, 2);
    EXPECT_EQ(S.FindOrAddVar("temp"), 1);
    EXPECT_EQ(S.FindOrAddVar("other"), 3);
    // Index 0 is unused, so three variables make a vector of four entries.
    EXPECT_EQ(S.Vars.size(), 4u);

    // Each compile starts afresh.
    S.LoadFromStrings({"a = 1"});
    S.Compile();
    EXPECT_EQ(S.VarCount, 1);
    // The new source has no _if, so IfVar is 0 again.
    EXPECT_EQ(S.IfVar, 0);

    // An empty memo leaves the lines as they were.
    S.LoadFromMemo({});
    EXPECT_EQ(S.Lines, Strings{"a = 1"});
}

TEST(Script, ThreeDigitIndices)
{
    // Indices are written to exactly three digits with leading zeros, the form seen as $001 in
    // compiled code, and read back digit by digit.
    for (auto [N, Text] : std::vector<std::pair<int, std::string>>{{7, "007"}, {42, "042"}, {123, "123"}, {999, "999"}}) {
        EXPECT_EQ(IntToStr3(N), Text);
        EXPECT_EQ(Digits3ToInt(Text[0], Text[1], Text[2]), N);
    }
}

TEST(Script, ListingMemoAndFiles)
{
    TScript S = RunScript({"x = 2.5", "if x>1", "y = x", "end"}, {{"x", 0}});
    EXPECT_TRUE(S.VarList.empty()); // the listing needs a memo
    Strings Memo{"old"};
    S.SetMemo(&Memo);
    S.ListVars();
    // x, bound by RunScript, is listed as _x and y as plain y. Both are 2.5, since x > 1 ran the
    // if body.
    EXPECT_EQ(S.VarList, (Strings{"_x = 2.5", "y = 2.5"}));
    S.ShowSource();
    // ShowSource replaces the memo's old line with the source lines.
    EXPECT_EQ(Memo, S.Lines);
    Memo = {"z = 1"};
    S.ReadSourceFromMemo();
    EXPECT_EQ(S.Lines, Memo);
    // CopyLines appends to the memo rather than replacing it.
    CopyLines({"a", "b"}, Memo);
    EXPECT_EQ(Memo, (Strings{"z = 1", "a", "b"}));
    // Every line ends in a newline, the last one too.
    EXPECT_EQ(StringsText(Memo), "z = 1\na\nb\n");

    std::string File = testing::TempDir() + "script_test.txt";
    S.Lines = {"x = 1", "", "y = 2"};
    S.SaveToFile(File);
    TScript Loaded;
    Loaded.LoadFromFile(File);
    // The empty middle line survives the round trip.
    EXPECT_EQ(Loaded.Lines, S.Lines);
    std::remove(File.c_str());
    // A missing file throws and leaves Lines as they were.
    EXPECT_THROW(Loaded.LoadFromFile(File), std::runtime_error);
    EXPECT_EQ(Loaded.Lines, S.Lines);
}

TEST(Script, PathHelpers)
{
    EXPECT_EQ(ExtractBaseName("/home/u/plan.v2.json"), "plan");
    EXPECT_EQ(ExtractBaseName("C:\\work\\calc.txt"), "calc");
    EXPECT_EQ(ExtractBaseName("plain"), "plain");
    EXPECT_EQ(ExtractExtension("plan.v2.json"), "json");
    EXPECT_EQ(ExtractExtension("plain"), "plain");
}
