#include "uOPC_UA.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "uConst.h"
#include "uLink.h"
#include "uServer.h"
#include "uTextHelpers.h"

namespace {

const UA_DataType *TypeOf(int Index)
{
    return &OPCUA::UA_TYPES[Index];
}

// The position of a type record in the standard table, -1 for a record of
// another table.
int16_t TypeIndex(const UA_DataType *Type)
{
    if (!Type || !OPCUA::UA_TYPES) return DataTypeUnset;
    const auto Offset = reinterpret_cast<uintptr_t>(Type) - reinterpret_cast<uintptr_t>(OPCUA::UA_TYPES);
    if (Offset % sizeof(UA_DataType) != 0 || Offset / sizeof(UA_DataType) >= UA_TYPES_COUNT) return DataTypeUnset;
    return static_cast<int16_t>(Offset / sizeof(UA_DataType));
}

void ClearVariant(UA_Variant &V)
{
    if (V.type || V.data) OPCUA::UA_clear(&V, TypeOf(UA_TYPES_VARIANT));
    UA_Variant_init(&V);
}

// ---------------------------------------------------------------------------
// Text to value

[[noreturn]] void InvalidInteger(const std::string &Text)
{
    throw EConvertError("\"" + Text + "\" is an invalid integer");
}

// A whole number within [Low, High]; anything else is no valid integer of
// the node's type, so nothing is written rather than the low bits of it.
int64_t IntegerInRange(const std::string &Text, int64_t Low, int64_t High)
{
    int64_t Value = 0;
    if (!TryTextToInteger(Text, Value) || Value < Low || Value > High) InvalidInteger(Text);
    return Value;
}

uint64_t UnsignedInteger(const std::string &Text)
{
    uint64_t Value = 0;
    if (Text.starts_with("-") || !TryTextToInteger(Text, Value)) InvalidInteger(Text);
    return Value;
}

// A number with the locale's decimal separator, blanks around it allowed.
bool TryTextToFloat(const std::string &Text, double &Value)
{
    const size_t From = Text.find_first_not_of(' ');
    if (From == std::string::npos) return false;
    std::string S = Text.substr(From, Text.find_last_not_of(' ') - From + 1);
    const char Sep = DecimalSep ? DecimalSep : '.';
    if (Sep != '.' && S.find('.') != std::string::npos) return false;
    std::replace(S.begin(), S.end(), Sep, '.');
    if (S.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    const char *First = S.data();
    if (*First == '+') ++First;
    if (First != S.data() && *First == '-') return false; // one sign only
    const auto [End, Ec] = std::from_chars(First, S.data() + S.size(), Value);
    return Ec == std::errc() && End == S.data() + S.size();
}

double FloatValue(const std::string &Text)
{
    double Value = 0;
    if (!TryTextToFloat(Text, Value)) throw EConvertError("\"" + Text + "\" is an invalid float");
    return Value;
}

// Rounded to single precision; a number beyond its range is none of its values.
UA_Float SingleValue(const std::string &Text)
{
    const double Value = FloatValue(Text);
    if (std::fabs(Value) > std::numeric_limits<UA_Float>::max())
        throw EConvertError("\"" + Text + "\" is an invalid float");
    return static_cast<UA_Float>(Value);
}

bool BooleanValue(const std::string &Text)
{
    const std::string Lower = LowerAscii(Text);
    if (Lower == "true") return true;
    if (Lower == "false") return false;
    double Number = 0;
    if (TryTextToFloat(Text, Number)) return Number != 0;
    throw EConvertError("\"" + Text + "\" is not a valid boolean.");
}

// A date and time in the locale's formats as OPC UA ticks; the fields of the
// text become the fields of the stored time.
int64_t DateTextToTicks(const std::string &Text)
{
    std::tm Tm{};
    if (!TextToDateTime(Text, Tm)) throw EConvertError("\"" + Text + "\" is not a valid date and time");
    UA_DateTimeStruct Fields{};
    Fields.year = static_cast<UA_Int16>(Tm.tm_year + 1900);
    Fields.month = static_cast<UA_UInt16>(Tm.tm_mon + 1);
    Fields.day = static_cast<UA_UInt16>(Tm.tm_mday);
    Fields.hour = static_cast<UA_UInt16>(Tm.tm_hour);
    Fields.min = static_cast<UA_UInt16>(Tm.tm_min);
    Fields.sec = static_cast<UA_UInt16>(Tm.tm_sec);
    const UA_DateTime Ticks = OPCUA::UA_DateTime_fromStruct(Fields);
    // The text's fields pass unchecked against the calendar (a 31 February,
    // a second 60); such a time would be stored as another one, so it is refused.
    const UA_DateTimeStruct Back = OPCUA::UA_DateTime_toStruct(Ticks);
    if (Back.year != Fields.year || Back.month != Fields.month || Back.day != Fields.day ||
        Back.hour != Fields.hour || Back.min != Fields.min || Back.sec != Fields.sec)
        throw EConvertError("\"" + Text + "\" is not a valid date and time");
    return Ticks;
}

template <class T>
UA_Variant ScalarVariant(T Scalar, int Index)
{
    UA_Variant V;
    UA_Variant_init(&V);
    if (OPCUA::UA_Variant_setScalarCopy(&V, &Scalar, TypeOf(Index)) != UA_STATUSCODE_GOOD)
        throw std::runtime_error("Ошибка: не хватает памяти для значения OPC.");
    return V;
}

UA_Variant StringVariant(const std::string &Text)
{
    UA_String S{Text.size(), reinterpret_cast<UA_Byte *>(const_cast<char *>(Text.data()))};
    return ScalarVariant(S, UA_TYPES_STRING);
}

// ---------------------------------------------------------------------------
// Value to text

std::string TextOfString(const UA_String &S)
{
    return S.length ? std::string(reinterpret_cast<const char *>(S.data), S.length) : std::string();
}

std::string TextOfDateTime(UA_DateTime Ticks)
{
    const UA_DateTimeStruct Fields = OPCUA::UA_DateTime_toStruct(Ticks);
    if (Fields.year < 1 || Fields.year > 9999) throw EConvertError("Invalid argument to date encode");
    std::tm Tm{};
    Tm.tm_year = Fields.year - 1900;
    Tm.tm_mon = Fields.month - 1;
    Tm.tm_mday = Fields.day;
    Tm.tm_hour = Fields.hour;
    Tm.tm_min = Fields.min;
    Tm.tm_sec = Fields.sec;
    return DateTimeToText(Tm);
}

// The scalar, or the first element of an array; none for an empty value.
const void *FirstElement(const UA_Variant &V)
{
    if (!V.type || V.data <= UA_EMPTY_ARRAY_SENTINEL) return nullptr;
    return V.data;
}

// False when the value does not convert.
bool ScalarText(int16_t Index, const void *Data, std::string &Text)
{
    switch (Index) {
    case UA_TYPES_BOOLEAN: Text = *static_cast<const UA_Boolean *>(Data) ? "-1" : "0"; return true;
    case UA_TYPES_SBYTE: Text = std::to_string(*static_cast<const UA_SByte *>(Data)); return true;
    case UA_TYPES_BYTE: Text = std::to_string(*static_cast<const UA_Byte *>(Data)); return true;
    case UA_TYPES_INT16: Text = std::to_string(*static_cast<const UA_Int16 *>(Data)); return true;
    case UA_TYPES_UINT16: Text = std::to_string(*static_cast<const UA_UInt16 *>(Data)); return true;
    case UA_TYPES_INT32: Text = std::to_string(*static_cast<const UA_Int32 *>(Data)); return true;
    case UA_TYPES_UINT32: Text = std::to_string(*static_cast<const UA_UInt32 *>(Data)); return true;
    case UA_TYPES_INT64: Text = std::to_string(*static_cast<const UA_Int64 *>(Data)); return true;
    case UA_TYPES_UINT64: Text = std::to_string(*static_cast<const UA_UInt64 *>(Data)); return true;
    case UA_TYPES_FLOAT: Text = FloatToTextGeneral(*static_cast<const UA_Float *>(Data), 15); return true;
    case UA_TYPES_DOUBLE: Text = FloatToTextGeneral(*static_cast<const UA_Double *>(Data), 15); return true;
    case UA_TYPES_STRING: Text = TextOfString(*static_cast<const UA_String *>(Data)); return true;
    case UA_TYPES_DATETIME: Text = TextOfDateTime(*static_cast<const UA_DateTime *>(Data)); return true;
    case UA_TYPES_VARIANT: {
        // Only a String held inside converts.
        const auto *Inner = static_cast<const UA_Variant *>(Data);
        const void *InnerData = FirstElement(*Inner);
        if (!InnerData || TypeIndex(Inner->type) != UA_TYPES_STRING) return false;
        Text = TextOfString(*static_cast<const UA_String *>(InnerData));
        return true;
    }
    default: return false;
    }
}

bool Converts(int16_t Index)
{
    return (Index >= UA_TYPES_BOOLEAN && Index <= UA_TYPES_DATETIME) || Index == UA_TYPES_VARIANT;
}

} // namespace

// ---------------------------------------------------------------------------
// TOPCUAVar

TOPCUAVar::TOPCUAVar(TLink *ALink)
{
    UA_Variant_init(&Value);
    UA_NodeId_init(&NodeId);
    if (!ALink) throw std::runtime_error("Ошибка: для OPC переменной не назначена связь.");
    Link = ALink;
    int32_t Namespace;
    uint8_t IdType;
    int32_t NumericId;
    std::string TextId;
    // An address that does not parse or that no node can have addresses
    // nothing: a typing error must never reach another process value.
    if (!ParseTag(Link, Namespace, IdType, NumericId, TextId) || Namespace < 0 ||
        Namespace > std::numeric_limits<UA_UInt16>::max() || (IdType == NodeIdNumeric && NumericId < 0))
        return;
    NodeId.namespaceIndex = static_cast<UA_UInt16>(Namespace);
    if (IdType == NodeIdNumeric) {
        NodeId.identifierType = UA_NODEIDTYPE_NUMERIC;
        NodeId.identifier.numeric = static_cast<UA_UInt32>(NumericId);
    } else {
        UA_String Source{TextId.size(), reinterpret_cast<UA_Byte *>(TextId.data())};
        if (OPCUA::UA_copy(&Source, &NodeId.identifier.string, TypeOf(UA_TYPES_STRING)) != UA_STATUSCODE_GOOD)
            return;
        NodeId.identifierType = UA_NODEIDTYPE_STRING;
    }
    Addressed = true;
}

TOPCUAVar::~TOPCUAVar()
{
    ReleaseValue();
    if (NodeId.identifierType != UA_NODEIDTYPE_NUMERIC) OPCUA::UA_clear(&NodeId, TypeOf(UA_TYPES_NODEID));
}

void TOPCUAVar::ReleaseValue()
{
    ClearVariant(Value);
}

bool TOPCUAVar::Activate()
{
    if (!Addressed || !Client) return false;
    UA_NodeId TypeId;
    UA_NodeId_init(&TypeId);
    LastStatus = OPCUA::__UA_Client_readAttribute(Client, &NodeId, UA_ATTRIBUTEID_DATATYPE, &TypeId,
                                                  TypeOf(UA_TYPES_NODEID));
    if (LastStatus == UA_STATUSCODE_GOOD) {
        Active = true;
        UA_Variant Probe;
        UA_Variant_init(&Probe);
        if (OPCUA::__UA_Client_readAttribute(Client, &NodeId, UA_ATTRIBUTEID_VALUE, &Probe,
                                             TypeOf(UA_TYPES_VARIANT)) == UA_STATUSCODE_GOOD)
            DataType = TypeIndex(Probe.type);
        ClearVariant(Probe);
        if (DataType == DataTypeUnset) {
            const int16_t Found = TypeIndex(OPCUA::UA_findDataType(&TypeId));
            DataType = Found == DataTypeUnset ? DataTypeVariant : Found;
        }
    }
    OPCUA::UA_clear(&TypeId, TypeOf(UA_TYPES_NODEID));
    return Active;
}

bool TOPCUAVar::Read(std::string &Text)
{
    Text.clear();
    Link->Value = "-";
    if (!Active) return false;
    if (Link->Dir != ld_ToVar)
        throw std::runtime_error("Ошибка: неправильно определено направление связи - вместо чтения в OPC "
                                 "определена чтение из OPC.");
    ReleaseValue();
    LastStatus = OPCUA::__UA_Client_readAttribute(Client, &NodeId, UA_ATTRIBUTEID_VALUE, &Value,
                                                  TypeOf(UA_TYPES_VARIANT));
    if (LastStatus != UA_STATUSCODE_GOOD) {
        ReleaseValue();
        Link->State = LastStatus == BadNotReadable ? 4 : 2;
        return false;
    }
    Link->State = 0;
    VariantToText();
    Text = Link->Value;
    return true;
}

bool TOPCUAVar::Write(const std::string &Text)
{
    if (!Active) return false;
    if (Link->Dir != ld_ToOPC)
        throw std::runtime_error("Ошибка: неправильно определено направление связи - вместо \"запись в OPC\" "
                                 "определено \"чтение из OPC\".");
    UA_Variant Converted = TextToVariant(Text);
    ReleaseValue();
    Value = Converted;
    if (Link->Value == "null" || Link->Value.empty()) {
        ReleaseValue();
        Link->State = 2;
        return false;
    }
    LastStatus = OPCUA::__UA_Client_writeAttribute(Client, &NodeId, UA_ATTRIBUTEID_VALUE, &Value,
                                                   TypeOf(UA_TYPES_VARIANT));
    if (LastStatus != UA_STATUSCODE_GOOD) {
        Link->Value = "(" + Link->Value + ")";
        Link->State = LastStatus == BadNotWritable ? 3 : 2;
        return false;
    }
    Link->State = 0;
    return true;
}

UA_Variant TOPCUAVar::TextToVariant(const std::string &Text)
{
    std::string S = Text;
    int64_t Ticks = 0;
    if (!S.empty() && DataType == UA_TYPES_DATETIME && !TryTextToInteger(S, Ticks))
        S = std::to_string(DateTextToTicks(S));
    Link->Value = S;
    switch (DataType) {
    case UA_TYPES_BOOLEAN: return ScalarVariant<UA_Boolean>(BooleanValue(S), DataType);
    case UA_TYPES_SBYTE: return ScalarVariant(static_cast<UA_SByte>(IntegerInRange(S, INT8_MIN, INT8_MAX)), DataType);
    case UA_TYPES_BYTE: return ScalarVariant(static_cast<UA_Byte>(IntegerInRange(S, 0, UINT8_MAX)), DataType);
    case UA_TYPES_INT16: return ScalarVariant(static_cast<UA_Int16>(IntegerInRange(S, INT16_MIN, INT16_MAX)), DataType);
    case UA_TYPES_UINT16: return ScalarVariant(static_cast<UA_UInt16>(IntegerInRange(S, 0, UINT16_MAX)), DataType);
    case UA_TYPES_INT32: return ScalarVariant(static_cast<UA_Int32>(IntegerInRange(S, INT32_MIN, INT32_MAX)), DataType);
    case UA_TYPES_UINT32: return ScalarVariant(static_cast<UA_UInt32>(IntegerInRange(S, 0, UINT32_MAX)), DataType);
    case UA_TYPES_INT64: return ScalarVariant<UA_Int64>(IntegerInRange(S, INT64_MIN, INT64_MAX), DataType);
    case UA_TYPES_UINT64: return ScalarVariant<UA_UInt64>(UnsignedInteger(S), DataType);
    case UA_TYPES_FLOAT: return ScalarVariant(SingleValue(S), DataType);
    case UA_TYPES_DOUBLE: return ScalarVariant<UA_Double>(FloatValue(S), DataType);
    case UA_TYPES_STRING:
    case UA_TYPES_VARIANT: return StringVariant(S);
    case UA_TYPES_DATETIME: return ScalarVariant<UA_DateTime>(IntegerInRange(S, INT64_MIN, INT64_MAX), DataType);
    default:
        throw std::runtime_error("Ошибка: не определена функция определения значения OPC для типа с кодом " +
                                 std::to_string(DataType));
    }
}

void TOPCUAVar::VariantToText()
{
    Link->Value = "-";
    DataType = Value.type ? TypeIndex(Value.type) : DataTypeVariant;
    if (!Converts(DataType))
        throw std::runtime_error("Ошибка: не определена функция преобразования значения OPC в строку для типа с кодом " +
                                 std::to_string(DataType));
    const void *Data = FirstElement(Value);
    std::string Text;
    if (!Data || !ScalarText(DataType, Data, Text)) {
        Link->State = 2;
        return;
    }
    Link->Value = Text;
}

// ---------------------------------------------------------------------------
// TOPCUAGroup

TOPCUAGroup::TOPCUAGroup(const std::string &AName, bool AIsRead) : Name(ShortString(AName)), IsRead(AIsRead) {}

TOPCUAGroup::~TOPCUAGroup()
{
    Clear();
    Client = nullptr;
}

int32_t TOPCUAGroup::Count() const
{
    return static_cast<int32_t>(Items.size());
}

TOPCUAVar &TOPCUAGroup::Item(int32_t Index)
{
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange();
    return *Items[Index];
}

bool TOPCUAGroup::AddVar(TLink *Link)
{
    const std::string Failure = "Ошибка при добавлении переменной OPC в группу " + Name;
    if (!Link) throw std::runtime_error(Failure + ": не определена связь");
    if (!Client) throw std::runtime_error(Failure + ": не настроен клиент");
    if (Link->Dir != static_cast<uint8_t>(IsRead)) return false;
    Link->Value = "-";
    Items.push_back(std::make_unique<TOPCUAVar>(Link));
    TOPCUAVar &Var = *Items.back();
    Var.Client = Client;
    if (Var.Activate()) return true;
    Link->State = 2;
    return false;
}

bool TOPCUAGroup::ReadValue(int32_t Index, std::string &Text)
{
    Text.clear();
    return Item(Index).Read(Text);
}

bool TOPCUAGroup::WriteValue(int32_t Index, const std::string &Text)
{
    return Item(Index).Write(Text);
}

bool TOPCUAGroup::Clear()
{
    ReleaseGroupLinks(Items);
    return true;
}
