// Field walk over a message's wire bytes.
namespace pbc_internal {

template <typename F>
bool walk(const MsgDesc& m, const unsigned char* data, size_t len, F&& each) {
    Reader r{data, data + len};
    while (!r.done()) {
        uint64_t key;
        if (!r.varint(&key)) return false;
        int wt = static_cast<int>(key & 7);
        uint64_t number = key >> 3;
        if (number == 0 || number > 0x1fffffff) return false;
        const FieldDesc* f = m.byNumber(static_cast<int>(number));
        if (!f || f->type == T_GROUP || (f->type == T_ENUM && !f->en) || (f->type == T_MESSAGE && !f->msg)) {
            if (!r.skip(wt)) return false;
            continue;
        }
        int expect = wireTypeOf(f->type);
        if (wt == expect) {
            Occurrence o{f, {}, nullptr, 0};
            if (expect == W_LEN) {
                if (!r.bytes(&o.data, &o.len)) return false;
            } else if (!readScalar(r, *f, &o.v)) {
                return false;
            }
            if (f->type == T_ENUM && !f->en->nameOf(static_cast<int>(o.v.i))) continue;
            each(o);
        } else if (wt == W_LEN && f->repeated && isPackable(f->type)) {
            const unsigned char* d;
            size_t n;
            if (!r.bytes(&d, &n)) return false;
            Reader pr{d, d + n};
            while (!pr.done()) {
                Occurrence o{f, {}, nullptr, 0};
                if (!readScalar(pr, *f, &o.v)) return false;
                if (f->type == T_ENUM && !f->en->nameOf(static_cast<int>(o.v.i))) continue;
                each(o);
            }
        } else if (!r.skip(wt)) {
            return false;
        }
    }
    return true;
}

}  // namespace pbc_internal
