#pragma once

// Time spent inside the GL calls that hand vertex data and draws to the driver, summed
// since the last reset. The benchmark program defines those entry points itself; each
// times the call and forwards it to the driver's.
namespace stage::bench {

double driverMilliseconds();
void resetDriverTime();

}  // namespace stage::bench
