// The script module "net" over the C layer (net.h, conn.h).
//
// Failures come back as a returned error text; only wrong argument types and handles
// already destroyed raise script errors. Script functions are called on the main state
// of the Lua universe (recorded when the module is opened), never on the state of the
// registering call, which may be a coroutine that has ended.
//
// A connection handle learns through the connection's destroy hook when its connection
// goes away without it (the net was destroyed, or the net reaped a connection that
// failed): its methods then act as on a closed connection and return the "-10" failure
// texts instead of sending.
//
// A script function may replace or drop itself, or close its connection or net, while it
// runs: its context is freed only once it is released and no call of it is running, so
// the running call never touches a freed block. The function itself stays on the stack
// for the call, so its registry reference can go at once.
#include "classes/net/binding/lua_net.h"

#include "classes/net/src/known_buffers.h"
#include "classes/net/src/net.h"
#include "stage/foundation/Log.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

const char* const kNetMeta = "_dg_net_handle";
const char* const kConnMeta = "_dg_conn_handle";
const char kMainStateKey = 0;  // registry key (its address) of the main state

struct NetHandle {
    net_obj* net;
};

struct ConnHandle {
    conn* c;
    int orphaned;  // the connection went away without this handle closing it
};

enum CtxKind { kDial, kRequest, kNotify };

struct cb_ctx {
    lua_State* L;
    int ref;      // LUA_NOREF once released
    int kind;
    int running;  // calls of the function in progress
};

lua_State* mainState(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kMainStateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* main = static_cast<lua_State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return main ? main : L;
}

// The function at idx kept in the registry; null when out of memory.
cb_ctx* ctxCreate(lua_State* L, int idx, int kind) {
    cb_ctx* ctx = static_cast<cb_ctx*>(std::malloc(sizeof(cb_ctx)));
    if (!ctx) return nullptr;
    lua_pushvalue(L, idx);
    ctx->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ctx->L = mainState(L);
    ctx->kind = kind;
    ctx->running = 0;
    return ctx;
}

// Drops the function; the block goes now, or when the running call of it returns.
void ctxRelease(cb_ctx* ctx) {
    if (!ctx) return;
    if (ctx->ref != LUA_NOREF) {
        luaL_unref(ctx->L, LUA_REGISTRYINDEX, ctx->ref);
        ctx->ref = LUA_NOREF;
    }
    if (ctx->running == 0) std::free(ctx);
}

// Calls the context's function, below its nargs arguments on the context's state; an
// error it raises goes to the log after label, with the calls it passed through, and is
// dropped.
void callCtx(cb_ctx* ctx, int nargs, const char* label) {
    lua_State* L = ctx->L;
    ++ctx->running;
    const int handler = lua_gettop(L) - nargs;
    lua_pushcfunction(L, stage::addScriptTraceback);
    lua_insert(L, handler);
    if (lua_pcall(L, nargs, 0, handler) != 0) {
        const char* text = lua_tostring(L, -1);
        stage::log("%s err : %s", label, text ? text : "(an error value that is no text)");
        lua_pop(L, 1);
    }
    lua_remove(L, handler);
    --ctx->running;
}

void recvCb(conn_pack* pack, int code, void* ud);

// A connection going away may still hold functions registered during its last reports (a
// notify function registering itself again, a reply function queueing another request):
// they are never called, so they are released here.
void releaseHeld(conn* c) {
    if (c->notify_cb == recvCb) {
        ctxRelease(static_cast<cb_ctx*>(c->notify_ud));
        c->notify_cb = nullptr;
        c->notify_ud = nullptr;
    }
    for (queue* q : {c->req_q, c->wait_q}) {
        for (queue_node* n = q ? q->head_node : nullptr; n; n = n->next) {
            task* t = static_cast<task*>(n->item);
            if (t->cb != recvCb) continue;
            ctxRelease(static_cast<cb_ctx*>(t->ud));
            t->ud = nullptr;
        }
    }
}

void forgetConn(conn* c, void* ud) {
    releaseHeld(c);
    ConnHandle* h = static_cast<ConnHandle*>(ud);
    h->c = nullptr;
    h->orphaned = 1;
}

void pushConnHandle(lua_State* L, conn* c) {
    ConnHandle* h = static_cast<ConnHandle*>(lua_newuserdata(L, sizeof(ConnHandle)));
    h->c = c;
    h->orphaned = 0;
    luaL_getmetatable(L, kConnMeta);
    lua_setmetatable(L, -2);
    conn_set_destroy_hook(c, forgetConn, h);
}

void dialCb(conn* c, int code, void* ud) {
    cb_ctx* ctx = static_cast<cb_ctx*>(ud);
    lua_State* L = ctx->L;
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->ref);
    if (code == 0) {
        pushConnHandle(L, c);
        lua_pushnil(L);
    } else {
        stage::log("dial failed. errcode : %d", code);
        lua_pushnil(L);
        lua_pushfstring(L, "%d", code);
    }
    callCtx(ctx, 2, "dial_cb");
    lua_settop(L, top);
    ctxRelease(ctx);
}

void recvCb(conn_pack* pack, int code, void* ud) {
    cb_ctx* ctx = static_cast<cb_ctx*>(ud);
    lua_State* L = ctx->L;
    int top = lua_gettop(L);
    void* body = nullptr;  // the body's token
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->ref);
    if (pack) {
        // The body may be handed back to the modules (decoded, or sent on) during the call.
        body = kb_add(pack->data, static_cast<size_t>(pack->len));
        lua_pushlightuserdata(L, body);
        lua_pushinteger(L, pack->len);
        lua_pushinteger(L, pack->proto);
        lua_pushnil(L);
    } else {
        stage::log("recv failed. errcode : %d", code);
        lua_pushlightuserdata(L, nullptr);
        lua_pushinteger(L, 0);
        lua_pushinteger(L, 0);
        lua_pushfstring(L, "%d", code);
    }
    callCtx(ctx, 4, "recv_cb");
    if (body) kb_remove(body);
    lua_settop(L, top);
    // A reply function is called once; the connection drops a notify function after
    // telling it of a failure. One replaced during its call was released then and is
    // freed now.
    if (ctx->kind == kRequest || code != 0 || ctx->ref == LUA_NOREF) ctxRelease(ctx);
}

NetHandle* checkNet(lua_State* L, bool mustLive) {
    NetHandle* h = static_cast<NetHandle*>(luaL_checkudata(L, 1, kNetMeta));
    if (mustLive && !h->net) luaL_error(L, "%s %d is nil", kNetMeta, 1);
    return h;
}

ConnHandle* checkConn(lua_State* L, bool mustLive) {
    ConnHandle* h = static_cast<ConnHandle*>(luaL_checkudata(L, 1, kConnMeta));
    if (mustLive && !h->c && !h->orphaned) luaL_error(L, "%s %d is nil", kConnMeta, 1);
    return h;
}

int l_create(lua_State* L) {
    net_obj* net = net_create();
    if (!net) {
        lua_pushnil(L);
        return 1;
    }
    NetHandle* h = static_cast<NetHandle*>(lua_newuserdata(L, sizeof(NetHandle)));
    h->net = net;
    luaL_getmetatable(L, kNetMeta);
    lua_setmetatable(L, -2);
    return 1;
}

// The result of a call that did what it was asked: one value, nil, where a failure gives
// its text (so a script may pass the result on, `tostring(conn:send_notify(...))`).
int succeeded(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

int l_dialtcp4(lua_State* L) {
    NetHandle* h = checkNet(L, true);
    const char* host = luaL_checkstring(L, 2);
    lua_Integer port = luaL_checkinteger(L, 3);
    if (lua_type(L, 4) != LUA_TFUNCTION) {
        lua_pushstring(L, "dial failed. callback nil.");
        return 1;
    }
    cb_ctx* ctx = ctxCreate(L, 4, kDial);
    if (!ctx) {
        lua_pushstring(L, "dial failed. out of memory.");
        return 1;
    }
    int r = net_dialtcp4(h->net, host, static_cast<unsigned short>(port & 0xffff), dialCb, ctx);
    if (r != 0) {
        ctxRelease(ctx);
        lua_pushfstring(L, "dial failed. errcode : %d", r);
        return 1;
    }
    return succeeded(L);
}

int l_loop_once(lua_State* L) {
    NetHandle* h = checkNet(L, true);
    int r = net_loop_once(h->net);  // the net may be gone afterwards (destroyed by a callback)
    if (r != 0) {
        lua_pushfstring(L, "net loop once err. errcode : %d", r);
        return 1;
    }
    return succeeded(L);
}

int l_destory(lua_State* L) {
    NetHandle* h = checkNet(L, false);
    if (net_obj* net = h->net) {
        h->net = nullptr;
        net_destroy(net);
    }
    return 0;
}

// Reads data (argument 2) and len (argument 3) into a message; false when len is negative
// or more than the data provides, or the data is no string, number or known buffer.
bool readBody(lua_State* L, conn_msg* m) {
    lua_Integer len = luaL_checkinteger(L, 3);
    m->proto = static_cast<int>(luaL_checkinteger(L, 4));
    long long available = -1;
    int t = lua_type(L, 2);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        size_t n;
        m->data = lua_tolstring(L, 2, &n);
        available = static_cast<long long>(n);
    } else if (t == LUA_TUSERDATA) {
        m->data = lua_touserdata(L, 2);
        available = static_cast<long long>(lua_objlen(L, 2));
    } else if (t == LUA_TLIGHTUSERDATA) {
        const void* bytes;
        size_t size;
        if (kb_find(lua_touserdata(L, 2), &bytes, &size)) {
            m->data = bytes;
            available = static_cast<long long>(size);
        }
    }
    if (available < 0 || len < 0 || len > available || len > 0x7ffffff0) return false;
    m->len = static_cast<int>(len);
    return true;
}

const char* readPrefix(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return (t == LUA_TSTRING || t == LUA_TNUMBER) ? lua_tostring(L, idx) : nullptr;
}

int l_send_req(lua_State* L) {
    ConnHandle* h = checkConn(L, true);
    conn_msg m;
    bool bodyOk = readBody(L, &m);
    if (lua_type(L, 5) != LUA_TFUNCTION) {
        lua_pushstring(L, "send request failed. callback nil.");
        return 1;
    }
    if (!h->c) {
        lua_pushfstring(L, "send request failed. errcode : %d", NET_ERR_CLOSED);
        return 1;
    }
    if (!bodyOk) {
        lua_pushfstring(L, "send request failed. errcode : %d", -1);
        return 1;
    }
    m.prefix = readPrefix(L, 6);
    cb_ctx* ctx = ctxCreate(L, 5, kRequest);
    if (!ctx) {
        lua_pushstring(L, "send request failed. out of memory.");
        return 1;
    }
    int r = conn_send_req(h->c, &m, recvCb, ctx);
    if (r != 0) {
        ctxRelease(ctx);
        lua_pushfstring(L, "send request failed. errcode : %d", r);
        return 1;
    }
    return succeeded(L);
}

int l_send_notify(lua_State* L) {
    ConnHandle* h = checkConn(L, true);
    conn_msg m;
    bool bodyOk = readBody(L, &m);
    int r = -1;
    if (!h->c) {
        r = NET_ERR_CLOSED;
    } else if (bodyOk) {
        m.prefix = readPrefix(L, 5);
        r = conn_send_notify(h->c, &m);
    }
    if (r != 0) {
        lua_pushfstring(L, "send notify failed. errcode : %d", r);
        return 1;
    }
    return succeeded(L);
}

int l_reg_notifycb(lua_State* L) {
    ConnHandle* h = checkConn(L, true);
    if (lua_type(L, 2) != LUA_TFUNCTION) {
        lua_pushstring(L, "register notify callback failed. callback nil.");
        return 1;
    }
    if (!h->c) {
        lua_pushfstring(L, "register notify callback failed. errcode : %d", NET_ERR_CLOSED);
        return 1;
    }
    cb_ctx* ctx = ctxCreate(L, 2, kNotify);
    if (!ctx) {
        lua_pushstring(L, "register notify callback failed. out of memory.");
        return 1;
    }
    cb_ctx* old = h->c->notify_cb == recvCb ? static_cast<cb_ctx*>(h->c->notify_ud) : nullptr;
    int r = conn_reg_notifycb(h->c, recvCb, ctx);
    if (r != 0) {
        ctxRelease(ctx);
        lua_pushfstring(L, "register notify callback failed. errcode : %d", r);
        return 1;
    }
    ctxRelease(old);
    return succeeded(L);
}

int l_close(lua_State* L) {
    ConnHandle* h = checkConn(L, false);
    if (conn* c = h->c) {
        h->c = nullptr;
        conn_set_destroy_hook(c, nullptr, nullptr);
        conn_close(c);
    }
    h->orphaned = 0;
    return 0;
}

int l_is_close(lua_State* L) {
    ConnHandle* h = checkConn(L, false);
    lua_pushboolean(L, h->c == nullptr);
    return 1;
}

}  // namespace

int luaopen_net(lua_State* L) {
    // Callbacks run on the main state: remember it (and keep it alive when the module
    // is opened from a coroutine, which is then the best state known).
    lua_pushlightuserdata(L, const_cast<char*>(&kMainStateKey));
    lua_pushlightuserdata(L, L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushthread(L);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);

    luaL_newmetatable(L, kNetMeta);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    const luaL_Reg netMethods[] = {{"dialtcp4", l_dialtcp4}, {"loop_once", l_loop_once}, {"destory", l_destory},
                                   {"__gc", l_destory}, {nullptr, nullptr}};
    luaL_register(L, nullptr, netMethods);
    lua_pop(L, 1);

    luaL_newmetatable(L, kConnMeta);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    const luaL_Reg connMethods[] = {{"send_req", l_send_req}, {"send_notify", l_send_notify},
                                    {"reg_notifycb", l_reg_notifycb}, {"close", l_close},
                                    {"is_close", l_is_close}, {"__gc", l_close}, {nullptr, nullptr}};
    luaL_register(L, nullptr, connMethods);
    lua_pop(L, 1);

    const luaL_Reg module[] = {{"create", l_create}, {"dialtcp4", l_dialtcp4}, {"destory", l_destory},
                               {nullptr, nullptr}};
    luaL_register(L, "net", module);
    return 1;
}
