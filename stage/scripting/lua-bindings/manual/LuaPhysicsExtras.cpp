/*
 * Adds hand-written functions to the physics classes scripts see: shapes and bodies built from
 * point lists, geometry helpers, world queries and contact callbacks. Functions that take points
 * first compare argument 1 with the class table, then convert the Lua list into a vector and give
 * the engine its pointer and count. World queries keep the script function in a shared holder
 * inside the engine's callback, while contact callbacks carry a handler id recorded with
 * ScriptHandlerMgr. A call with a wrong argument count returns no value instead of raising.
 * register_all_stage_physics_manual attaches all of this to classes looked up by type name.
 */
#include "stage/scripting/lua-bindings/manual/LuaPhysicsExtras.h"

#include "stage/foundation/Log.h"
#include "stage/physics/EventListenerPhysicsContact.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsContact.h"
#include "stage/physics/PhysicsJoint.h"
#include "stage/physics/PhysicsShape.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/Scene.h"
#include "stage/scripting/lua-bindings/manual/LuaHeldFunction.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <vector>

using stage::ScriptHandlerMgr;
using stage::LuaHeldFunction;
using stage::Vec2;

namespace {

// Longer lists are refused like lists that do not convert.
constexpr size_t kMaxScriptPoints = 65536;

// Argument 1 must be the class table of type (the class functions); raises otherwise.
void requireClassTable(lua_State* L, const char* type, const char* function) {
    // tolua uses the metatable stored in the registry under the type name as the class table
    // itself, so raw identity with argument 1 tells Class.create(...) from a call on an instance
    // or on another class.
    luaL_getmetatable(L, type);
    const bool classTable = lua_rawequal(L, 1, -1) != 0;
    // The metatable must come off again before returning, because callers count their arguments
    // with lua_gettop right after this check.
    lua_pop(L, 1);
    if (!classTable) stage::luaInvalidSelfError(L, function);
}

// The point list at lo into points; false (after the two log lines) for a value that is
// no list of points or is too long. An empty table logs the lines too and gives no points.
bool readPointList(lua_State* L, int lo, const char* function, int line, std::vector<Vec2>* points) {
    Vec2* array = nullptr;
    int count = 0;
    // The length is tested before the conversion, so an oversized table costs no allocation: 65536
    // entries pass, 65537 leave array null and count 0.
    const bool sized = lua_istable(L, lo) && lua_objlen(L, lo) <= kMaxScriptPoints;
    const bool converted = sized && luaval_to_array_of_vec2(L, lo, &array, &count);
    if (!converted || count == 0) {
        stage::log("lua: ERROR: File %s: Line: %d, Function: %s", __FILE__, line, function);
        stage::log("Invalid Native Object");
    }
    // The points are copied out so that callers hold a vector and never the raw array. The array
    // is ours to free whether or not the conversion succeeded, and delete[] accepts null.
    if (array) points->assign(array, array + count);
    delete[] array;
    // The result is the conversion's, not the condition that logged: {} logs the two lines yet
    // returns true with points empty. Callers must therefore handle an empty vector before they
    // use its data.
    return converted;
}

bool readMaterial(lua_State* L, int lo, stage::PhysicsMaterial* material) {
    return luaval_to_physics_material(L, lo, material);
}

bool readFloat(lua_State* L, int lo, float* value) {
    double number = 0;
    // The conversion serves here as a type test and its double is dropped; the value itself comes
    // from luaReadFloat. On failure *value keeps what the caller put there.
    if (!luaval_to_number(L, lo, &number)) return false;
    *value = stage::luaReadFloat(L, lo);
    return true;
}

// (points [, material [, third]]) with the class's material default; third is read by
// readThird. False when the count matches no form or a value does not convert.
template <class Third, class ReadThird>
bool readPointForm(lua_State* L, const char* function, int line, std::vector<Vec2>* points,
                   stage::PhysicsMaterial* material, Third* third, ReadThird readThird) {
    // The count includes the class table at index 1: create(points) gives 2, create(points,
    // material) 3 and create(points, material, third) 4. The third value can't be passed without a
    // material before it.
    const int count = lua_gettop(L);
    if (count < 2 || count > 4) return false;
    if (!readPointList(L, 2, function, line, points)) return false;
    // Values the script leaves out are not written, so material and third must hold their defaults
    // before the call.
    if (count >= 3 && !readMaterial(L, 3, material)) return false;
    if (count == 4 && !readThird(L, 4, third)) return false;
    return true;
}

// A null shape reaches the script as nil, which is one returned value; callers return 0 values
// when the arguments themselves are refused.
template <class T>
void pushShape(lua_State* L, const char* type, T* shape) {
    if (shape) object_to_luaval<T>(L, type, shape);
    else lua_pushnil(L);
}

// The counterpart of pushShape for bodies, with the same nil for null.
void pushBody(lua_State* L, stage::PhysicsBody* body) {
    if (body) object_to_luaval<stage::PhysicsBody>(L, "st.PhysicsBody", body);
    else lua_pushnil(L);
}

// Gives luaval_to_vec2 the three-parameter shape readPointForm expects of readThird; readFloat
// fills the same role for the border forms.
bool readVec2Arg(lua_State* L, int lo, Vec2* value) { return luaval_to_vec2(L, lo, value); }

// ---- bodies ----

int bodyCreatePolygon(lua_State* L) {
    const char* name = "lua_stage_physics_PhysicsBody_createPolygon";
    requireClassTable(L, "st.PhysicsBody", "createPolygon");
    std::vector<Vec2> points;
    stage::PhysicsMaterial material = stage::PHYSICSBODY_MATERIAL_DEFAULT;
    Vec2 offset = Vec2::ZERO;
    if (!readPointForm(L, name, __LINE__, &points, &material, &offset, readVec2Arg)) return 0;
    // Fewer than three points enclose no area, so the engine is not called and the script gets
    // nil. A list of two points, or an empty one, converts well and ends here; a value that is no
    // list has already returned nothing.
    pushBody(L, points.size() < 3 ? nullptr
                                  : stage::PhysicsBody::createPolygon(points.data(), static_cast<int>(points.size()),
                                                                      material, offset));
    return 1;
}

// The engine's factory is a template argument because createEdgeChain and createEdgePolygon share
// one signature and differ in nothing else here. name goes into the log lines, method into the
// error for a wrong class table.
template <stage::PhysicsBody* (*Create)(const Vec2*, int, const stage::PhysicsMaterial&, float)>
int bodyCreateEdges(lua_State* L, const char* name, const char* method) {
    requireClassTable(L, "st.PhysicsBody", method);
    std::vector<Vec2> points;
    stage::PhysicsMaterial material = stage::PHYSICSBODY_MATERIAL_DEFAULT;
    float border = 1.0f;
    if (!readPointForm(L, name, __LINE__, &points, &material, &border, readFloat)) return 0;
    // Two points make the shortest edge, one less than a polygon needs. With createEdgeChain({a,
    // b}) the count is 2, so Create receives both points, the default material and a border of 1.
    pushBody(L, points.size() < 2 ? nullptr : Create(points.data(), static_cast<int>(points.size()), material, border));
    return 1;
}

int bodyCreateEdgeChain(lua_State* L) {
    return bodyCreateEdges<&stage::PhysicsBody::createEdgeChain>(L, "lua_stage_physics_PhysicsBody_createEdgeChain",
                                                                  "createEdgeChain");
}

int bodyCreateEdgePolygon(lua_State* L) {
    return bodyCreateEdges<&stage::PhysicsBody::createEdgePolygon>(
        L, "lua_stage_physics_PhysicsBody_createEdgePolygon", "createEdgePolygon");
}

// The body's joints at 1..n, no gaps, as plain userdata of their registered types.
int bodyGetJoints(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::PhysicsBody>(L, "st.PhysicsBody", "getJoints");
    if (lua_gettop(L) != 1) return 0;
    lua_newtable(L);
    int index = 0;
    for (stage::PhysicsJoint* joint : self->getJoints()) {
        // Null entries are skipped without advancing index, which keeps the list free of gaps:
        // joints A, null, B arrive as {[1] = A, [2] = B}.
        if (!joint) continue;
        // getLuaTypeName looks the type up from the joint, so a script can call the methods of the
        // joint's own class and not just those of the base.
        tolua_pushusertype(L, joint, getLuaTypeName(joint, "st.PhysicsJoint"));
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

// ---- shapes ----

int shapeRecenterPoints(lua_State* L) {
    requireClassTable(L, "st.PhysicsShape", "recenterPoints");
    const int count = lua_gettop(L);
    if (count != 2 && count != 3) return 0;
    std::vector<Vec2> points;
    // Stays at the origin when the script passes no centre.
    Vec2 centre = Vec2::ZERO;
    if (!readPointList(L, 2, "lua_stage_physics_PhysicsShape_recenterPoints", __LINE__, &points)) return 0;
    if (count == 3 && !luaval_to_vec2(L, 3, &centre)) return 0;
    // recenterPoints rewrites the buffer it is given. That buffer is our copy, so the script's own
    // table keeps its values and the moved points go back as a new list.
    if (!points.empty()) stage::PhysicsShape::recenterPoints(points.data(), static_cast<int>(points.size()), centre);
    vec2_array_to_luaval(L, points.data(), static_cast<int>(points.size()));
    return 1;
}

int shapeGetPolyonCenter(lua_State* L) {
    requireClassTable(L, "st.PhysicsShape", "getPolyonCenter");
    if (lua_gettop(L) != 2) return 0;
    std::vector<Vec2> points;
    if (!readPointList(L, 2, "lua_stage_physics_PhysicsShape_getPolyonCenter", __LINE__, &points)) return 0;
    // An empty list answers with the zero point, since there is nothing to average and the
    // vector's data may be null.
    vec2_to_luaval(L, points.empty() ? Vec2::ZERO
                                     : stage::PhysicsShape::getPolyonCenter(points.data(), static_cast<int>(points.size())));
    return 1;
}

int polygonCreate(lua_State* L) {
    requireClassTable(L, "st.PhysicsShapePolygon", "create");
    std::vector<Vec2> points;
    // Shapes start from the shape default material, while the body functions above use the body
    // default; the two constants are separate.
    stage::PhysicsMaterial material = stage::PHYSICSSHAPE_MATERIAL_DEFAULT;
    Vec2 offset = Vec2::ZERO;
    if (!readPointForm(L, "lua_stage_physics_PhysicsShapePolygon_create", __LINE__, &points, &material, &offset,
                       readVec2Arg))
        return 0;
    pushShape(L, "st.PhysicsShapePolygon",
              points.size() < 3 ? nullptr
                                : stage::PhysicsShapePolygon::create(points.data(), static_cast<int>(points.size()),
                                                                     material, offset));
    return 1;
}

int polygonCalculateArea(lua_State* L) {
    requireClassTable(L, "st.PhysicsShapePolygon", "calculateArea");
    if (lua_gettop(L) != 2) return 0;
    std::vector<Vec2> points;
    if (!readPointList(L, 2, "lua_stage_physics_PhysicsShapePolygon_calculateArea", __LINE__, &points)) return 0;
    // With fewer than three points the area is 0 and the engine is not called, so a script gets a
    // number for each list that converts.
    lua_pushnumber(L, points.size() < 3 ? 0.0f
                                        : stage::PhysicsShapePolygon::calculateArea(points.data(),
                                                                                    static_cast<int>(points.size())));
    return 1;
}

int polygonCalculateMoment(lua_State* L) {
    requireClassTable(L, "st.PhysicsShapePolygon", "calculateMoment");
    // Here the mass comes first and the list second: class table, mass, points make 3. That is why
    // the list is read at index 3 and not at 2 as in the other functions.
    if (lua_gettop(L) != 3) return 0;
    float mass = 0;
    if (!readFloat(L, 2, &mass)) return 0;
    std::vector<Vec2> points;
    if (!readPointList(L, 3, "lua_stage_physics_PhysicsShapePolygon_calculateMoment", __LINE__, &points)) return 0;
    // The offset is fixed at zero, so the moment is taken without any shift of the points. Too few
    // points give 0, as in polygonCalculateArea.
    lua_pushnumber(L, points.size() < 3 ? 0.0f
                                        : stage::PhysicsShapePolygon::calculateMoment(
                                              mass, points.data(), static_cast<int>(points.size()), Vec2::ZERO));
    return 1;
}

// Does for shapes what bodyCreateEdges does for bodies. type is used twice, for the class table
// check and for the pushed object, so it must be the name under which Shape is registered.
template <class Shape>
int shapeCreateEdges(lua_State* L, const char* type, const char* name) {
    requireClassTable(L, type, "create");
    std::vector<Vec2> points;
    stage::PhysicsMaterial material = stage::PHYSICSSHAPE_MATERIAL_DEFAULT;
    float border = 1.0f;
    if (!readPointForm(L, name, __LINE__, &points, &material, &border, readFloat)) return 0;
    pushShape(L, type,
              points.size() < 2 ? nullptr
                                : Shape::create(points.data(), static_cast<int>(points.size()), material, border));
    return 1;
}

int edgePolygonCreate(lua_State* L) {
    return shapeCreateEdges<stage::PhysicsShapeEdgePolygon>(L, "st.PhysicsShapeEdgePolygon",
                                                            "lua_stage_physics_PhysicsShapeEdgePolygon_create");
}

int edgeChainCreate(lua_State* L) {
    return shapeCreateEdges<stage::PhysicsShapeEdgeChain>(L, "st.PhysicsShapeEdgeChain",
                                                          "lua_stage_physics_PhysicsShapeEdgeChain_create");
}

// getPoints of a shape class T registered under type: its points as one list.
template <class T>
int shapeGetPoints(lua_State* L, const char* type) {
    auto* self = stage::luaMethodSelf<T>(L, type, "getPoints");
    if (lua_gettop(L) != 1) return 0;
    // Clamping at 0 matters because a negative count cast to size_t would ask for an enormous
    // vector.
    std::vector<Vec2> points(static_cast<size_t>(std::max(0, self->getPointsCount())));
    // getPoints writes into the caller's buffer, so the vector must already have its full size;
    // with no points there is no buffer to pass.
    if (!points.empty()) self->getPoints(points.data());
    vec2_array_to_luaval(L, points.data(), static_cast<int>(points.size()));
    return 1;
}

// Lua needs a plain function per class, so these wrappers bind the template to a type. The C++
// class and the type name in each must match, as the name decides which userdata is accepted as T.
int boxGetPoints(lua_State* L) { return shapeGetPoints<stage::PhysicsShapeBox>(L, "st.PhysicsShapeBox"); }
int polygonGetPoints(lua_State* L) { return shapeGetPoints<stage::PhysicsShapePolygon>(L, "st.PhysicsShapePolygon"); }
int edgeBoxGetPoints(lua_State* L) { return shapeGetPoints<stage::PhysicsShapeEdgeBox>(L, "st.PhysicsShapeEdgeBox"); }
int edgePolygonGetPoints(lua_State* L) {
    return shapeGetPoints<stage::PhysicsShapeEdgePolygon>(L, "st.PhysicsShapeEdgePolygon");
}
int edgeChainGetPoints(lua_State* L) {
    return shapeGetPoints<stage::PhysicsShapeEdgeChain>(L, "st.PhysicsShapeEdgeChain");
}

// ---- world ----

int worldGetScene(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::PhysicsWorld>(L, "st.PhysicsWorld", "getScene");
    if (lua_gettop(L) != 1) return 0;
    // getScene returns a reference, so there is always an object to push.
    stage::Scene* scene = &self->getScene();
    stage::luaPushEngineObject(L, scene, getLuaTypeName(scene, "st.Scene"));
    return 1;
}

// Calls the query's function with the world and what push leaves; true for a non-zero
// answer. The world goes as plain userdata.
template <class Push>
bool answerQuery(const LuaHeldFunction& held, stage::PhysicsWorld& world, Push push) {
    stage::LuaStack* stack = held.stack();
    // Without a stack or a function id there is nothing to ask, and the answer is false. Where the
    // answer is passed on to the engine, this ends the query.
    if (!stack || !held.id()) return false;
    // The call runs on the stack's own Lua state and not on the L that started the query, which
    // may be a coroutine.
    lua_State* main = stack->getLuaState();
    tolua_pushusertype(main, &world, getLuaTypeName(&world, "st.PhysicsWorld"));
    push(main);
    // The 2 is the world plus one value, so push must leave exactly one value on the stack; more
    // or fewer would shift the arguments.
    return stack->executeFunctionByHandler(held.id(), 2) != 0;
}

bool shapeAnswer(const LuaHeldFunction& held, stage::PhysicsWorld& world, stage::PhysicsShape& shape) {
    return answerQuery(held, world, [&shape](lua_State* main) {
        object_to_luaval<stage::PhysicsShape>(main, "st.PhysicsShape", &shape);
    });
}

int worldQueryPoint(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::PhysicsWorld>(L, "st.PhysicsWorld", "queryPoint");
    if (lua_gettop(L) != 3) return 0;
    Vec2 point;
    // The point is converted before the function is taken, so a refused call holds on to nothing.
    if (!luaval_to_vec2(L, 3, &point)) return 0;
    // The engine's callback may be copied, and each copy shares this one holder through the
    // shared_ptr. The held function lives until the last copy is gone.
    std::shared_ptr<LuaHeldFunction> held = LuaHeldFunction::take(L, 2);
    // The script's answer never stops a point query: every shape at the point is seen,
    // whatever the function returns, so the engine is always told to go on.
    self->queryPoint(
        [held](stage::PhysicsWorld& world, stage::PhysicsShape& shape, void*) {
            shapeAnswer(*held, world, shape);
            return true;
        },
        point, nullptr);
    return 0;
}

int worldQueryRect(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::PhysicsWorld>(L, "st.PhysicsWorld", "queryRect");
    if (lua_gettop(L) != 3) return 0;
    stage::Rect rect;
    if (!luaval_to_rect(L, 3, &rect)) return 0;
    std::shared_ptr<LuaHeldFunction> held = LuaHeldFunction::take(L, 2);
    // Unlike queryPoint, the script's answer goes back to the engine here. A function that returns
    // nothing or 0 therefore ends the query at the first shape, and one that wants every shape
    // must return a non-zero answer.
    self->queryRect([held](stage::PhysicsWorld& world, stage::PhysicsShape& shape,
                           void*) { return shapeAnswer(*held, world, shape); },
                    rect, nullptr);
    return 0;
}

int worldRayCast(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::PhysicsWorld>(L, "st.PhysicsWorld", "rayCast");
    if (lua_gettop(L) != 4) return 0;
    Vec2 start, end;
    if (!luaval_to_vec2(L, 3, &start) || !luaval_to_vec2(L, 4, &end)) return 0;
    std::shared_ptr<LuaHeldFunction> held = LuaHeldFunction::take(L, 2);
    self->rayCast(
        [held](stage::PhysicsWorld& world, const stage::PhysicsRayCastInfo& info, void*) {
            // info may be captured by reference because push runs before this callback returns. As
            // in queryRect, the script's answer decides whether the cast goes on.
            return answerQuery(*held, world, [&info](lua_State* main) { physics_raycastinfo_to_luaval(main, info); });
        },
        start, end, nullptr);
    return 0;
}

// ---- contact functions ----

using HandlerType = ScriptHandlerMgr::HandlerType;

// Calls the listener's function of kind with the contact and what push leaves; the answer.
template <class Push>
bool answerContact(int handler, stage::PhysicsContact& contact, Push push) {
    // The engine is looked up at each contact instead of being captured at registration, so a
    // contact that arrives when no engine runs answers false and touches no Lua state.
    stage::LuaEngine* engine = stage::luaRunningEngine();
    stage::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack) return false;
    stack->pushObject(&contact, "st.PhysicsContact");
    // push returns how many values it added after the contact. Begin and separate add none and
    // call with 1 argument; pre-solve and post-solve add their record and call with 2.
    const int count = 1 + push(stack->getLuaState());
    const bool answer = stack->executeFunctionByHandler(handler, count) != 0;
    // The stack is cleaned after the answer has been read, so values pushed for one contact don't
    // pile up under the next.
    stack->clean();
    return answer;
}

// The push function for contact kinds that carry no record beyond the contact itself.
int noRecord(lua_State*) { return 0; }

int contactRegisterScriptHandler(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::EventListenerPhysicsContact>(L, "st.EventListenerPhysicsContact",
                                                                          "registerScriptHandler");
    if (lua_gettop(L) != 3) return 0;
    const int kind = stage::luaReadInt(L, 3);
    const int first = static_cast<int>(HandlerType::PHYSICS_CONTACT_BEGIN);
    // This test relies on the four contact kinds being consecutive values of the enum, starting at
    // PHYSICS_CONTACT_BEGIN. first + 3 passes and first + 4 is refused; a value inserted between
    // them would break both the range and the switch below.
    if (kind < first || kind > first + 3) return 0;  // no function taken for another kind
    const int handler = stage::luaTakeFunction(L, 2);
    const auto type = static_cast<HandlerType>(kind);
    // Recording the id under the listener lets the manager find it by object and type. The
    // closures below copy just the integer, so they keep no Lua reference of their own.
    ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, type);
    switch (type) {
        case HandlerType::PHYSICS_CONTACT_BEGIN:
            self->onContactBegin = [handler](stage::PhysicsContact& contact) {
                // The script's answer becomes the engine's answer for this contact, so a function
                // that returns nothing counts as false.
                return answerContact(handler, contact, noRecord);
            };
            break;
        case HandlerType::PHYSICS_CONTACT_PRESOLVE:
            self->onContactPreSolve = [handler](stage::PhysicsContact& contact, stage::PhysicsContactPreSolve& solve) {
                return answerContact(handler, contact, [&solve](lua_State* main) {
                    // The script gets a pointer to the engine's own record, so what it sets there
                    // acts on this contact. The record belongs to the engine and a script must not
                    // keep it after the call.
                    tolua_pushusertype(main, &solve, "st.PhysicsContactPreSolve");
                    return 1;
                });
            };
            break;
        case HandlerType::PHYSICS_CONTACT_POSTSOLVE:
            self->onContactPostSolve = [handler](stage::PhysicsContact& contact,
                                                 const stage::PhysicsContactPostSolve& solve) {
                answerContact(handler, contact, [&solve](lua_State* main) {
                    // tolua stores a non-const pointer, hence the cast. The answer is ignored,
                    // because the post-solve callback returns nothing.
                    tolua_pushusertype(main, const_cast<stage::PhysicsContactPostSolve*>(&solve),
                                       "st.PhysicsContactPostSolve");
                    return 1;
                });
            };
            break;
        // The range test above leaves just the separate kind for this branch.
        default:
            self->onContactSeparate = [handler](stage::PhysicsContact& contact) {
                answerContact(handler, contact, noRecord);
            };
            break;
    }
    return 0;
}

// Expects the target table on top of the stack and leaves it there. The raw set writes straight
// into the table and bypasses any __newindex the class table has.
void setIntegerField(lua_State* L, const char* name, int value) {
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

}  // namespace

// Must run after the classes are registered, because methods and constants are attached through
// the type names. Each method table ends with a null pair, which marks its end in place of a
// count.
int register_all_stage_physics_manual(lua_State* L) {
    if (!L) return 0;
    const luaL_Reg body[] = {{"getJoints", bodyGetJoints},
                             {"createPolygon", bodyCreatePolygon},
                             {"createEdgeChain", bodyCreateEdgeChain},
                             {"createEdgePolygon", bodyCreateEdgePolygon},
                             {nullptr, nullptr}};
    const luaL_Reg shape[] = {
        {"recenterPoints", shapeRecenterPoints}, {"getPolyonCenter", shapeGetPolyonCenter}, {nullptr, nullptr}};
    // getPoints is added to each shape class by itself and not to st.PhysicsShape, because every
    // version checks its self argument against its own type.
    const luaL_Reg box[] = {{"getPoints", boxGetPoints}, {nullptr, nullptr}};
    const luaL_Reg edgeBox[] = {{"getPoints", edgeBoxGetPoints}, {nullptr, nullptr}};
    const luaL_Reg polygon[] = {{"getPoints", polygonGetPoints},
                                {"create", polygonCreate},
                                {"calculateArea", polygonCalculateArea},
                                {"calculateMoment", polygonCalculateMoment},
                                {nullptr, nullptr}};
    const luaL_Reg edgePolygon[] = {{"getPoints", edgePolygonGetPoints}, {"create", edgePolygonCreate}, {nullptr, nullptr}};
    const luaL_Reg edgeChain[] = {{"getPoints", edgeChainGetPoints}, {"create", edgeChainCreate}, {nullptr, nullptr}};
    const luaL_Reg world[] = {{"getScene", worldGetScene},
                              {"queryPoint", worldQueryPoint},
                              {"queryRect", worldQueryRect},
                              {"rayCast", worldRayCast},
                              {nullptr, nullptr}};
    const luaL_Reg contact[] = {{"registerScriptHandler", contactRegisterScriptHandler}, {nullptr, nullptr}};
    stage::luaAddMethods(L, "st.PhysicsBody", body);
    stage::luaAddMethods(L, "st.PhysicsShape", shape);
    stage::luaAddMethods(L, "st.PhysicsShapeBox", box);
    stage::luaAddMethods(L, "st.PhysicsShapeEdgeBox", edgeBox);
    stage::luaAddMethods(L, "st.PhysicsShapePolygon", polygon);
    stage::luaAddMethods(L, "st.PhysicsShapeEdgePolygon", edgePolygon);
    stage::luaAddMethods(L, "st.PhysicsShapeEdgeChain", edgeChain);
    stage::luaAddMethods(L, "st.PhysicsWorld", world);
    stage::luaAddMethods(L, "st.EventListenerPhysicsContact", contact);
    luaL_getmetatable(L, "st.PhysicsWorld");
    // luaL_getmetatable pushes nil when the class isn't registered; the constants are then
    // skipped. Either way one value was pushed, so the pop below stands outside the test.
    if (lua_istable(L, -1)) {
        setIntegerField(L, "DEBUGDRAW_NONE", stage::PhysicsWorld::DEBUGDRAW_NONE);
        setIntegerField(L, "DEBUGDRAW_SHAPE", stage::PhysicsWorld::DEBUGDRAW_SHAPE);
        setIntegerField(L, "DEBUGDRAW_JOINT", stage::PhysicsWorld::DEBUGDRAW_JOINT);
        setIntegerField(L, "DEBUGDRAW_CONTACT", stage::PhysicsWorld::DEBUGDRAW_CONTACT);
        setIntegerField(L, "DEBUGDRAW_ALL", stage::PhysicsWorld::DEBUGDRAW_ALL);
    }
    lua_pop(L, 1);
    // This one is a global and not a field of a class table, so scripts read it as plain
    // PHYSICS_INFINITY.
    lua_pushnumber(L, stage::PHYSICS_INFINITY);
    lua_setglobal(L, "PHYSICS_INFINITY");
    return 0;
}
