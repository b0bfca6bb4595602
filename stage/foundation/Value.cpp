/*
 * Implements a tagged union: _type says which member of the 8-byte _field is live, and strings and
 * containers sit behind a heap pointer that the value owns alone. Constructors start as NONE and
 * hand over to the matching assignment operator, so ownership is handled in the assignments,
 * reset() and clear(). Assigning a raw C++ value first goes through reset(), which guarantees an
 * allocated object of the right type, and then fills or swaps the payload. The as...() readers
 * convert scalars and strings on the fly without changing the stored type. getDescription() walks
 * nested containers recursively through the visit helpers.
 */
#include "stage/foundation/Value.h"

#include "stage/foundation/Utils.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

namespace stage {

// Built before any other static object of the engine, so other code may use them as
// defaults from its own static initialisers.
__attribute__((init_priority(101))) const ValueVector ValueVectorNull;
__attribute__((init_priority(101))) const ValueMap ValueMapNull;
__attribute__((init_priority(101))) const ValueMapIntKey ValueMapIntKeyNull;
// Needs no init_priority: the default constructor is constexpr, so this object is
// constant-initialised before any dynamic initialiser runs.
const Value Value::Null;

namespace {

// Tells which types keep a heap pointer in _field. It must list the same types that clear()
// deletes and reset() allocates, because copy assignment uses it to decide whether releasing the
// old payload could destroy its source.
bool ownsObject(Value::Type type) {
    return type == Value::Type::STRING || type == Value::Type::VECTOR || type == Value::Type::MAP ||
           type == Value::Type::INT_KEY_MAP;
}

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int truncateToInt(double v) {
    // NaN compares false with both bounds below, so it would otherwise reach the cast, which is
    // undefined for it.
    if (std::isnan(v)) return 0;
    // Both int limits are exact as doubles, so the comparisons are precise: 3e9 gives 2147483647,
    // -3e9 gives -2147483648 and -2.7 gives -2.
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

std::string fixedText(double v, int precision) {
    std::ostringstream out;
    // The classic locale keeps the decimal point a '.' with no digit grouping, whatever global
    // locale the program has set.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(precision) << v;
    return out.str();
}

std::string tabs(int depth) {
    return std::string(static_cast<size_t>(depth), '\t');
}

// Declared ahead because visitContainer and visit call each other, once per nesting level.
std::string visit(const Value& v, int depth);

// Dumps either map type; keyText turns an entry into its key's text. A nested map starts with a
// newline so that its brace falls on its own line below "key: ". With "a" holding a map of "b" to
// 1, the lines are "{", tab "a: ", tab "{", two tabs "b: 1", tab "}", "}". Entries follow the
// unordered_map's iteration order, so the output order is not fixed.
template <typename Container, typename KeyText>
std::string visitContainer(const Container& c, int depth, const char* open, const char* close, KeyText keyText) {
    std::string out;
    if (depth > 0) out += "\n";
    out += tabs(depth);
    out += open;
    for (const auto& entry : c) {
        out += tabs(depth + 1);
        out += keyText(entry);
        out += ": ";
        out += visit(entry.second, depth + 1);
    }
    out += tabs(depth);
    out += close;
    return out;
}

// Each branch ends its text with a newline, which lets callers append the next entry directly. A
// vector prints element positions where maps print keys, and a NONE value leaves just the line
// end.
std::string visit(const Value& v, int depth) {
    switch (v.getType()) {
    case Value::Type::VECTOR: {
        std::string out;
        if (depth > 0) out += "\n";
        out += tabs(depth);
        out += "[\n";
        int i = 0;
        for (const Value& element : v.asValueVector()) {
            out += tabs(depth + 1);
            out += std::to_string(i++);
            out += ": ";
            out += visit(element, depth + 1);
        }
        out += tabs(depth);
        out += "]\n";
        return out;
    }
    case Value::Type::MAP:
        return visitContainer(v.asValueMap(), depth, "{\n", "}\n",
                              [](const ValueMap::value_type& e) { return e.first; });
    case Value::Type::INT_KEY_MAP:
        return visitContainer(v.asIntKeyMap(), depth, "{\n", "}\n",
                              [](const ValueMapIntKey::value_type& e) { return std::to_string(e.first); });
    default:
        return v.asString() + "\n";
    }
}

}  // namespace

// Delegating to Value() first matters in all these constructors: the assignment operators read
// _type and may release what it describes, so it has to be NONE before they run.
Value::Value(unsigned char v) : Value() { *this = v; }
Value::Value(int v) : Value() { *this = v; }
Value::Value(float v) : Value() { *this = v; }
Value::Value(double v) : Value() { *this = v; }
Value::Value(bool v) : Value() { *this = v; }
Value::Value(const char* v) : Value() { *this = v; }
Value::Value(const std::string& v) : Value() { *this = v; }
Value::Value(const ValueVector& v) : Value() { *this = v; }
Value::Value(ValueVector&& v) : Value() { *this = std::move(v); }
Value::Value(const ValueMap& v) : Value() { *this = v; }
Value::Value(ValueMap&& v) : Value() { *this = std::move(v); }
Value::Value(const ValueMapIntKey& v) : Value() { *this = v; }
Value::Value(ValueMapIntKey&& v) : Value() { *this = std::move(v); }
Value::Value(const Value& other) : Value() { *this = other; }
Value::Value(Value&& other) noexcept : Value() { *this = std::move(other); }

Value::~Value() {
    clear();
}

// Deep copy that allows other to be nested inside this value, as in v = v.asValueVector()[0]. If
// the types differ and an object is owned, a full copy is made first and then moved in. The
// recursion stops there, since the copy is built from a NONE value and takes the path below.
Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    if (_type != other._type && ownsObject(_type)) {
        // other may live inside the object about to be released: copy it out first.
        Value copy(other);
        return *this = std::move(copy);
    }
    // At this point either the types match, and reset() leaves the object in place, or nothing is
    // owned, so this cannot free other.
    reset(other._type);
    switch (other._type) {
    case Type::BYTE: _field.byteVal = other._field.byteVal; break;
    case Type::INTEGER: _field.intVal = other._field.intVal; break;
    case Type::FLOAT: _field.floatVal = other._field.floatVal; break;
    case Type::DOUBLE: _field.doubleVal = other._field.doubleVal; break;
    case Type::BOOLEAN: _field.boolVal = other._field.boolVal; break;
    case Type::STRING:
        // Copied before assigning: other may be an element of our own container.
        *_field.strVal = other._field.strVal ? std::string(*other._field.strVal) : std::string();
        break;
    case Type::VECTOR: {
        // The copy is complete before the swap, and the old contents die with fresh at the end of
        // the block, after the last read of other.
        ValueVector fresh = other._field.vectorVal ? *other._field.vectorVal : ValueVector();
        _field.vectorVal->swap(fresh);
        break;
    }
    case Type::MAP: {
        ValueMap fresh = other._field.mapVal ? *other._field.mapVal : ValueMap();
        _field.mapVal->swap(fresh);
        break;
    }
    case Type::INT_KEY_MAP: {
        ValueMapIntKey fresh = other._field.intKeyMapVal ? *other._field.intKeyMapVal : ValueMapIntKey();
        _field.intKeyMapVal->swap(fresh);
        break;
    }
    case Type::NONE: break;
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Detach other before clearing: it may live inside our own container.
    Field taken = other._field;
    Type takenType = other._type;
    other._field.raw = 0;
    other._type = Type::NONE;
    clear();
    // Copying the union carries over whichever member is live, so an owned pointer changes hands
    // without allocation. Since other was already set to NONE, exactly one value will delete it.
    _field = taken;
    _type = takenType;
    return *this;
}

Value& Value::operator=(unsigned char v) {
    reset(Type::BYTE);
    _field.byteVal = v;
    return *this;
}

Value& Value::operator=(int v) {
    reset(Type::INTEGER);
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v) {
    reset(Type::FLOAT);
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v) {
    reset(Type::DOUBLE);
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v) {
    reset(Type::BOOLEAN);
    _field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v) {
    // The temporary string is built before the old payload is touched, so v may point into this
    // value's own text.
    return *this = std::string(v ? v : "");
}

Value& Value::operator=(const std::string& v) {
    std::string copy(v);  // v may live inside our own container
    reset(Type::STRING);
    _field.strVal->swap(copy);
    return *this;
}

Value& Value::operator=(const ValueVector& v) {
    if (_type == Type::VECTOR && &v == _field.vectorVal) return *this;
    // Copying before reset() matters when v is nested in a container held here, because reset() to
    // another type would delete it. After the swap, any previous elements are destroyed with the
    // local. The map overloads follow the same order.
    ValueVector copy(v);
    reset(Type::VECTOR);
    _field.vectorVal->swap(copy);
    return *this;
}

Value& Value::operator=(ValueVector&& v) {
    if (_type == Type::VECTOR && &v == _field.vectorVal) return *this;
    // Moves the contents out before reset() can free a v that lives inside this value; the
    // caller's container gives up its elements without a deep copy.
    ValueVector taken(std::move(v));
    reset(Type::VECTOR);
    _field.vectorVal->swap(taken);
    return *this;
}

Value& Value::operator=(const ValueMap& v) {
    if (_type == Type::MAP && &v == _field.mapVal) return *this;
    ValueMap copy(v);
    reset(Type::MAP);
    _field.mapVal->swap(copy);
    return *this;
}

Value& Value::operator=(ValueMap&& v) {
    if (_type == Type::MAP && &v == _field.mapVal) return *this;
    ValueMap taken(std::move(v));
    reset(Type::MAP);
    _field.mapVal->swap(taken);
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) {
    if (_type == Type::INT_KEY_MAP && &v == _field.intKeyMapVal) return *this;
    ValueMapIntKey copy(v);
    reset(Type::INT_KEY_MAP);
    _field.intKeyMapVal->swap(copy);
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v) {
    if (_type == Type::INT_KEY_MAP && &v == _field.intKeyMapVal) return *this;
    ValueMapIntKey taken(std::move(v));
    reset(Type::INT_KEY_MAP);
    _field.intKeyMapVal->swap(taken);
    return *this;
}

// Wider numbers keep only their low eight bits: 300 gives 44 and -1 gives 255. Floating values go
// through truncateToInt first, so 300.7 also gives 44, while 1e12 saturates to INT_MAX and ends as
// 255.
unsigned char Value::asByte() const {
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return static_cast<unsigned char>(_field.intVal);
    case Type::FLOAT: return static_cast<unsigned char>(truncateToInt(_field.floatVal));
    case Type::DOUBLE: return static_cast<unsigned char>(truncateToInt(_field.doubleVal));
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    case Type::STRING: return static_cast<unsigned char>(std::atoi(_field.strVal->c_str()));
    default: return 0;
    }
}

int Value::asInt() const {
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return _field.intVal;
    case Type::FLOAT: return truncateToInt(_field.floatVal);
    case Type::DOUBLE: return truncateToInt(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    // Reads the leading integer and ignores the rest: "12abc" gives 12 and "abc" gives 0.
    case Type::STRING: return std::atoi(_field.strVal->c_str());
    default: return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return static_cast<float>(_field.intVal);
    case Type::FLOAT: return _field.floatVal;
    case Type::DOUBLE: return static_cast<float>(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1.0f : 0.0f;
    // utils::atof drops digits beyond the seventh after the point, so "0.123456789" is read as
    // 0.1234567; asDouble() has the same limit for strings.
    case Type::STRING: return static_cast<float>(utils::atof(_field.strVal->c_str()));
    default: return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return _field.intVal;
    case Type::FLOAT: return _field.floatVal;
    case Type::DOUBLE: return _field.doubleVal;
    case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING: return utils::atof(_field.strVal->c_str());
    default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
    case Type::BYTE: return _field.byteVal != 0;
    case Type::INTEGER: return _field.intVal != 0;
    case Type::FLOAT: return _field.floatVal != 0.0f;
    case Type::DOUBLE: return _field.doubleVal != 0.0;
    case Type::BOOLEAN: return _field.boolVal;
    // The text is compared, not parsed, so "0.0" and "False" both count as true.
    case Type::STRING: return !(*_field.strVal == "0" || *_field.strVal == "false");
    default: return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
    // A byte becomes the single character with that code, not its digits: 65 gives "A", whereas
    // asInt() gives 65.
    case Type::BYTE: return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER: return std::to_string(_field.intVal);
    // Fixed notation pads with zeros: 1.5f becomes "1.5000000", and a double gets sixteen
    // decimals.
    case Type::FLOAT: return fixedText(static_cast<double>(_field.floatVal), 7);
    case Type::DOUBLE: return fixedText(_field.doubleVal, 16);
    case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
    case Type::STRING: return *_field.strVal;
    default: return std::string();
    }
}

// On a type mismatch the scratch vector is one static object shared by all values and emptied on
// each such call. Writes to it do not reach this value, so call reset(Type::VECTOR) before filling
// a value that may hold something else. The mutable map accessors work alike.
ValueVector& Value::asValueVector() {
    if (_type == Type::VECTOR) return *_field.vectorVal;
    static ValueVector scratch;
    scratch.clear();
    return scratch;
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap() {
    if (_type == Type::MAP) return *_field.mapVal;
    static ValueMap scratch;
    scratch.clear();
    return scratch;
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_field.mapVal : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap() {
    if (_type == Type::INT_KEY_MAP) return *_field.intKeyMapVal;
    static ValueMapIntKey scratch;
    scratch.clear();
    return scratch;
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

std::string Value::getDescription() const {
    return "\n" + visit(*this, 0);
}

// Deleting a container runs the destructor of each element, so a whole tree of nested values is
// released from here. Ending as NONE makes a repeated call, or the destructor after it, harmless.
void Value::clear() {
    switch (_type) {
    case Type::STRING: delete _field.strVal; break;
    case Type::VECTOR: delete _field.vectorVal; break;
    case Type::MAP: delete _field.mapVal; break;
    case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
    default: break;
    }
    _field.raw = 0;
    _type = Type::NONE;
}

// A scalar reached from another type starts at zero, because clear() wipes the slot; with an
// unchanged type the old number stays.
void Value::reset(Type type) {
    if (_type == type) return;
    clear();
    switch (type) {
    case Type::STRING: _field.strVal = new std::string(); break;
    case Type::VECTOR: _field.vectorVal = new ValueVector(); break;
    case Type::MAP: _field.mapVal = new ValueMap(); break;
    case Type::INT_KEY_MAP: _field.intKeyMapVal = new ValueMapIntKey(); break;
    default: break;
    }
    // The tag is set last: if an allocation above throws, the value is still a valid NONE and its
    // destructor has nothing to delete.
    _type = type;
}

}  // namespace stage
