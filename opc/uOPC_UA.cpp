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

// A server may send any bytes, in another code page too: what is no UTF-8
// becomes U+FFFD here, before it reaches a link, a window or a file.
std::string TextOfString(const UA_String &S)
{
    return S.length ? ValidUtf8(std::string_view(reinterpret_cast<const char *>(S.data), S.length)) : std::string();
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

// ---------------------------------------------------------------------------
// Requests for many nodes at once

UA_ReadValueId ReadOf(const UA_NodeId &Node, UA_UInt32 Attribute)
{
    UA_ReadValueId Id;
    UA_ReadValueId_init(&Id);
    Id.nodeId = Node; // shallow: the request only borrows it
    Id.attributeId = Attribute;
    return Id;
}

// One entry's outcome in the answer to a request of Count entries: the
// service's failure, a wrong number of results, or else the entry's own code.
template <class TEntryCode>
UA_StatusCode EntryStatus(UA_StatusCode Service, size_t Results, size_t Count, TEntryCode Entry)
{
    if (Service != UA_STATUSCODE_GOOD) return Service;
    if (Results != Count) return UA_STATUSCODE_BADUNEXPECTEDERROR;
    return Entry();
}

// The answers to one Read request, released with it. Each entry gets the
// status a read of its own would give: the service's failure, or the entry's.
class TReadAnswers {
public:
    TReadAnswers(UA_Client *Client, std::vector<UA_ReadValueId> &Ids) : Count(Ids.size())
    {
        UA_ReadResponse_init(&Response);
        UA_ReadRequest Request;
        UA_ReadRequest_init(&Request);
        Request.nodesToRead = Ids.data();
        Request.nodesToReadSize = Ids.size();
        Request.timestampsToReturn = UA_TIMESTAMPSTORETURN_NEITHER;
        OPCUA::__UA_Client_Service(Client, &Request, TypeOf(UA_TYPES_READREQUEST), &Response,
                                   TypeOf(UA_TYPES_READRESPONSE));
    }
    ~TReadAnswers() { OPCUA::UA_clear(&Response, TypeOf(UA_TYPES_READRESPONSE)); }
    TReadAnswers(const TReadAnswers &) = delete;
    TReadAnswers &operator=(const TReadAnswers &) = delete;

    UA_StatusCode ServiceResult() const { return Response.responseHeader.serviceResult; }
    UA_StatusCode Status(size_t I) const
    {
        return EntryStatus(ServiceResult(), Response.resultsSize, Count, [&] {
            const UA_DataValue &Answer = Response.results[I];
            const UA_StatusCode Code = Answer.hasStatus ? Answer.status : UA_STATUSCODE_GOOD;
            return Code == UA_STATUSCODE_GOOD && !Answer.hasValue ? UA_STATUSCODE_BADUNEXPECTEDERROR : Code;
        });
    }
    // The value of a good answer, none otherwise; it may be moved out.
    UA_Variant *Value(size_t I) { return Status(I) == UA_STATUSCODE_GOOD ? &Response.results[I].value : nullptr; }

private:
    UA_ReadResponse Response;
    size_t Count;
};

// Sends the items First .. First + Count - 1 with Send, which answers
// false, having done nothing, when the server refuses that many operations
// in one request (it may limit them); each half is then sent on its own,
// down to single items, which take whatever the server answers.
template <class TSend>
void SendInParts(size_t First, size_t Count, TSend Send)
{
    if (Count == 0 || Send(First, Count)) return;
    SendInParts(First, Count / 2, Send);
    SendInParts(First + Count / 2, Count - Count / 2, Send);
}

bool TooMany(UA_StatusCode ServiceResult, size_t Count)
{
    return ServiceResult == UA_STATUSCODE_BADTOOMANYOPERATIONS && Count > 1;
}

// Asks for the DataType and the Value attribute of every item.
void CheckTypesOf(UA_Client *Client, const std::vector<TOPCUAVar *> &Vars)
{
    SendInParts(0, Vars.size(), [&](size_t First, size_t Count) {
        std::vector<UA_ReadValueId> Ids;
        for (size_t I = First; I < First + Count; ++I) {
            Ids.push_back(ReadOf(Vars[I]->NodeId, UA_ATTRIBUTEID_DATATYPE));
            Ids.push_back(ReadOf(Vars[I]->NodeId, UA_ATTRIBUTEID_VALUE));
        }
        TReadAnswers Answers(Client, Ids);
        if (TooMany(Answers.ServiceResult(), Count)) return false;
        for (size_t I = 0; I < Count; ++I)
            Vars[First + I]->TakeType(Answers.Status(2 * I), Answers.Value(2 * I), Answers.Value(2 * I + 1));
        return true;
    });
}

// Reads the Value attribute of every item.
void FetchValuesOf(UA_Client *Client, const std::vector<TOPCUAVar *> &Vars)
{
    SendInParts(0, Vars.size(), [&](size_t First, size_t Count) {
        std::vector<UA_ReadValueId> Ids;
        for (size_t I = First; I < First + Count; ++I) Ids.push_back(ReadOf(Vars[I]->NodeId, UA_ATTRIBUTEID_VALUE));
        TReadAnswers Answers(Client, Ids);
        if (TooMany(Answers.ServiceResult(), Count)) return false;
        for (size_t I = 0; I < Count; ++I) Vars[First + I]->TakeFetched(Answers.Status(I), Answers.Value(I));
        return true;
    });
}

// Writes the Value attribute of every item with the value waiting in it.
void WriteValuesOf(UA_Client *Client, const std::vector<TOPCUAVar *> &Vars)
{
    SendInParts(0, Vars.size(), [&](size_t First, size_t Count) {
        std::vector<UA_WriteValue> Values(Count);
        for (size_t I = 0; I < Count; ++I) {
            UA_WriteValue_init(&Values[I]);
            Values[I].nodeId = Vars[First + I]->NodeId; // shallow, like the value
            Values[I].attributeId = UA_ATTRIBUTEID_VALUE;
            Values[I].value.value = Vars[First + I]->Value;
            Values[I].value.hasValue = true;
        }
        UA_WriteRequest Request;
        UA_WriteRequest_init(&Request);
        Request.nodesToWrite = Values.data();
        Request.nodesToWriteSize = Values.size();
        UA_WriteResponse Response;
        UA_WriteResponse_init(&Response);
        OPCUA::__UA_Client_Service(Client, &Request, TypeOf(UA_TYPES_WRITEREQUEST), &Response,
                                   TypeOf(UA_TYPES_WRITERESPONSE));
        const UA_StatusCode Service = Response.responseHeader.serviceResult;
        const bool Sent = !TooMany(Service, Count);
        for (size_t I = 0; Sent && I < Count; ++I)
            Vars[First + I]->TakeWriteStatus(
                EntryStatus(Service, Response.resultsSize, Count, [&] { return Response.results[I]; }));
        OPCUA::UA_clear(&Response, TypeOf(UA_TYPES_WRITERESPONSE));
        return Sent;
    });
}

// The link's state after a failed request: no answer, else Refused's own
// state (a refusal the caller names) or 2.
uint8_t FailedState(uint32_t Status, uint32_t Refusal, uint8_t Refused)
{
    if (NoAnswer(Status)) return 5;
    return Status == Refusal ? Refused : 2;
}

} // namespace

bool NoAnswer(uint32_t Status)
{
    return Status == BadTimeout || Status == BadRequestTimeout;
}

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

void TOPCUAVar::TakeType(uint32_t TypeStatus, const UA_Variant *TypeValue, const UA_Variant *Probe)
{
    Checked = true;
    LastStatus = TypeStatus;
    // The DataType attribute is one node identifier; anything else answers nothing.
    if (LastStatus == UA_STATUSCODE_GOOD &&
        (!TypeValue || TypeIndex(TypeValue->type) != UA_TYPES_NODEID || !TypeValue->data ||
         TypeValue->arrayLength != 0))
        LastStatus = UA_STATUSCODE_BADUNEXPECTEDERROR;
    if (LastStatus != UA_STATUSCODE_GOOD) {
        Link->State = NoAnswer(LastStatus) ? 5 : 2;
        return;
    }
    Active = true;
    if (Probe) DataType = TypeIndex(Probe->type);
    if (DataType == DataTypeUnset) {
        const int16_t Found = TypeIndex(OPCUA::UA_findDataType(static_cast<const UA_NodeId *>(TypeValue->data)));
        DataType = Found == DataTypeUnset ? DataTypeVariant : Found;
    }
}

void TOPCUAVar::TakeFetched(uint32_t Status, UA_Variant *Answer)
{
    ReleaseValue();
    Fetched = true;
    LastStatus = Status;
    if (!Answer) return;
    Value = *Answer;
    UA_Variant_init(Answer);
}

bool TOPCUAVar::Read(std::string &Text)
{
    Text.clear();
    Link->Value = "-";
    if (!Active) return false;
    if (Link->Dir != ld_ToVar)
        throw std::runtime_error("Ошибка: неправильно определено направление связи - вместо чтения в OPC "
                                 "определена чтение из OPC.");
    if (!Fetched) FetchValuesOf(Client, {this});
    Fetched = false;
    if (LastStatus != UA_STATUSCODE_GOOD) {
        ReleaseValue();
        Link->State = FailedState(LastStatus, BadNotReadable, 4);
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
    WritePending = false;
    if (Link->Value == "null" || Link->Value.empty()) {
        ReleaseValue();
        Link->State = 2;
        return false;
    }
    WritePending = true;
    return true;
}

void TOPCUAVar::TakeWriteStatus(uint32_t Status)
{
    WritePending = false;
    LastStatus = Status;
    if (LastStatus != UA_STATUSCODE_GOOD) {
        Link->Value = "(" + Link->Value + ")";
        Link->State = FailedState(LastStatus, BadNotWritable, 3);
        return;
    }
    Link->State = 0;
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
    CheckTypes();
    return *Items[Index];
}

// The wanted items, in item order. Every item has the group's client: one
// request serves them all.
template <class TPred>
std::vector<TOPCUAVar *> TOPCUAGroup::Batch(TPred Wanted) const
{
    std::vector<TOPCUAVar *> Found;
    for (const auto &Var : Items)
        if (Wanted(*Var)) Found.push_back(Var.get());
    return Found;
}

void TOPCUAGroup::CheckTypes()
{
    const auto Vars = Batch([](const TOPCUAVar &V) { return !V.Checked; });
    if (!Vars.empty()) CheckTypesOf(Vars.front()->Client, Vars);
}

void TOPCUAGroup::FetchValues()
{
    const auto Vars = Batch([](const TOPCUAVar &V) { return V.Active && !V.Fetched && V.Link->Dir == ld_ToVar; });
    if (!Vars.empty()) FetchValuesOf(Vars.front()->Client, Vars);
}

void TOPCUAGroup::SendWrites()
{
    const auto Vars = Batch([](const TOPCUAVar &V) { return V.WritePending; });
    if (!Vars.empty()) WriteValuesOf(Vars.front()->Client, Vars);
}

bool TOPCUAGroup::EveryWriteTaken() const
{
    return std::all_of(Items.begin(), Items.end(), [](const auto &V) {
        return V->WritePending || !V->Active || V->Link->Dir != ld_ToOPC;
    });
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
    if (Var.Addressed) return true;
    Var.Checked = true;
    Link->State = 2;
    return false;
}

bool TOPCUAGroup::ReadValue(int32_t Index, std::string &Text)
{
    Text.clear();
    TOPCUAVar &Var = Item(Index);
    if (Var.Active && !Var.Fetched && Var.Link->Dir == ld_ToVar) FetchValues();
    return Var.Read(Text);
}

bool TOPCUAGroup::WriteValue(int32_t Index, const std::string &Text)
{
    TOPCUAVar &Var = Item(Index);
    // A second value for the same node goes after the first, as the caller gave them.
    if (Var.WritePending) SendWrites();
    if (!Var.Write(Text)) return false;
    if (EveryWriteTaken()) SendWrites();
    return Var.WritePending || Var.LastStatus == UA_STATUSCODE_GOOD;
}

bool TOPCUAGroup::Clear()
{
    SendWrites();
    ReleaseGroupLinks(Items);
    return true;
}
