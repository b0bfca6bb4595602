// Armature files: a synchronous read of an armature of about 1 MB (60 bones in a chain,
// 12 movements of 12 keyframes per bone) made by the armature writer, in each encoding,
// then its unloading (not timed). Reports:
//   us_per_kb  microseconds per KB of the file
//   file_kb    the file's size
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/DataReaderHelper.h"
#include "support/editor/ArmatureWriter.h"

namespace {

using namespace editor;

// Reads one generated armature through the three entry points of DataReaderHelper, picked by
// encoding. benchArmature builds the data objects, benchFile writes them once in all encodings and
// keeps the results, and BM_ArmatureLoad reads one result again and again, unloading it after each
// read. The enumerators double as indexes into benchFile's list, so their order must stay that of
// the writer calls there.
enum class BenchEncoding { Xml, Json, Csb };

// The armature "bench" and its animation; the caller releases both.
void benchArmature(ArmatureData*& armature, AnimationData*& animation) {
    // Every object made here with new starts with one reference; once it is added to its owner
    // that reference is released, so the owner alone keeps it. Only the two results keep theirs,
    // for the caller.
    armature = new ArmatureData();
    armature->name = "bench";
    for (int b = 0; b < 60; ++b) {
        auto* bone = new BoneData();
        bone->name = "bone" + std::to_string(b);
        if (b > 0) bone->parent = "bone" + std::to_string(b - 1);
        bone->x = float(b);
        armature->addBoneData(bone);
        bone->release();
    }
    animation = new AnimationData();
    animation->name = "bench";
    uint32_t seed = 777;
    // A linear congruential generator with a fixed seed, so the file is the same on every run. The
    // upper 24 bits become a fraction from 0 to just under 1: 8,388,608 gives 0.5, and number(100)
    // then returns 50.
    auto number = [&seed](float scale) {
        seed = seed * 1103515245u + 12345u;
        return float(seed >> 8) / 16777216.0f * scale;
    };
    for (int m = 0; m < 12; ++m) {
        auto* movement = new MovementData();
        movement->name = "move" + std::to_string(m);
        // Twelve keys of 4 frames fill it exactly: the last starts at frame 44 and lasts until 48.
        movement->duration = 48;
        for (int b = 0; b < 60; ++b) {
            auto* track = new MovementBoneData();
            track->boneName = "bone" + std::to_string(b);
            track->duration = 48;
            for (int f = 0; f < 12; ++f) {
                auto* frame = new FrameData();
                frame->frameIndex = f * 4;
                frame->duration = 4;
                frame->x = number(100);
                frame->y = number(100);
                frame->skewX = frame->skewY = number(1);
                frame->scaleX = 1 + number(0.5f);
                frame->scaleY = 1 + number(0.5f);
                track->addFrameData(frame);
                frame->release();
            }
            movement->addMovementBoneData(track);
            track->release();
        }
        animation->addMovement(movement);
        movement->release();
    }
}

const std::string& benchFile(BenchEncoding encoding) {
    // Built on the first call, before any timing starts, and kept for the life of the program, so
    // the returned reference stays valid.
    static const std::vector<std::string> files = [] {
        ArmatureData* armature = nullptr;
        AnimationData* animation = nullptr;
        benchArmature(armature, animation);
        stage::test::ArmatureFileContent content;
        content.armatures = {armature};
        content.animations = {animation};
        std::vector<std::string> out = {stage::test::writeArmatureXml(content), stage::test::writeArmatureJson(content),
                                        stage::test::writeArmatureCsb(content)};
        armature->release();
        animation->release();
        return out;
    }();
    return files[size_t(encoding)];
}

void BM_ArmatureLoad(benchmark::State& state, BenchEncoding encoding) {
    const std::string& file = benchFile(encoding);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    std::vector<char> copy;
    // Sums the reads alone. The benchmark's own time column also includes the copying and
    // unloading, so the counter is the figure to compare.
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        // The binary reader is given a writable pointer, so each read gets fresh bytes and the
        // shared file stays as written. The copy is made before the clock starts.
        if (encoding == BenchEncoding::Csb) copy.assign(file.begin(), file.end());
        const auto start = std::chrono::steady_clock::now();
        DataReaderHelper::_DataInfo info;
        info.filename = "bench";
        switch (encoding) {
            case BenchEncoding::Xml: DataReaderHelper::addDataFromCache(file, &info); break;
            case BenchEncoding::Json: DataReaderHelper::addDataFromJsonCache(file, &info); break;
            case BenchEncoding::Csb: DataReaderHelper::addDataFromBinaryCache(copy.data(), copy.size(), &info); break;
        }
        spent += std::chrono::steady_clock::now() - start;
        // The lookup uses the name given to the animation in benchArmature, and confirms that the
        // read registered something.
        if (manager->getAnimationData("bench") == nullptr) {
            state.SkipWithError("nothing was read");
            break;
        }
        // Takes the same name as info.filename, so the next iteration loads from scratch rather
        // than onto data already there.
        manager->removeArmatureFileInfo("bench");
    }
    const double kb = double(file.size()) / 1024.0;
    // The minimum of 1 prevents a division by zero. For example, 50,000 microseconds over 10
    // iterations are 5,000 each, or 5 per KB for a 1,000 KB file.
    const double usPerIteration =
        std::chrono::duration<double, std::micro>(spent).count() / double(std::max<int64_t>(1, state.iterations()));
    state.counters["us_per_kb"] = usPerIteration / kb;
    state.counters["file_kb"] = kb;
    // Drops the shared manager so that the next encoding starts with an empty one.
    ArmatureDataManager::destroyInstance();
}

BENCHMARK_CAPTURE(BM_ArmatureLoad, format:xml, BenchEncoding::Xml)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArmatureLoad, format:json, BenchEncoding::Json)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArmatureLoad, format:csb, BenchEncoding::Csb)->Unit(benchmark::kMillisecond);

}  // namespace
