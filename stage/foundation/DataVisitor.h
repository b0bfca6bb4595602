#pragma once

namespace stage {

class Ref;
class __Bool;
class __Integer;
class __Float;
class __Double;
class __String;
class __Array;
class __Dictionary;

// Visitor over the legacy values: each value's acceptVisitor calls the operation for
// its own type. Every operation does nothing unless overridden.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;

    virtual void visitObject(const Ref* /*p*/) {}
    virtual void visit(const __Bool* /*p*/) {}
    virtual void visit(const __Integer* /*p*/) {}
    virtual void visit(const __Float* /*p*/) {}
    virtual void visit(const __Double* /*p*/) {}
    virtual void visit(const __String* /*p*/) {}
    virtual void visit(const __Array* /*p*/) {}
    virtual void visit(const __Dictionary* /*p*/) {}
};

}  // namespace stage
