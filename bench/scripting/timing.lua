-- Timing helpers shared by the script benchmarks of this folder (loaded with dofile).
-- Times are wall-clock (LuaSocket's gettime).
local gettime = require("socket").gettime

local timing = {}

-- Writes one formatted report line at once.
function timing.report(...)
    io.write(string.format(...))
    io.write("\n")
    io.flush()
end

-- Seconds one loop of `calls` calls of fn takes, after a garbage-collector step.
function timing.seconds(fn, calls)
    collectgarbage("collect")
    local start = gettime()
    fn(calls)
    return gettime() - start
end

function timing.median(values)
    local sorted = {}
    for i, value in ipairs(values) do sorted[i] = value end
    table.sort(sorted)
    local middle = math.floor(#sorted / 2) + 1
    if #sorted % 2 == 1 then return sorted[middle] end
    return (sorted[middle - 1] + sorted[middle]) / 2
end

-- Runs every case once per round, interleaved, for `runs` rounds; gives each case's net
-- costs per call in ns (the "empty" case taken off), one per round. `afterRound` (if any)
-- runs at each round's end.
function timing.interleaved(cases, calls, runs, afterRound)
    local net = {}
    for _, case in ipairs(cases) do net[case[1]] = {} end
    for run = 1, runs do
        local times = {}
        for _, case in ipairs(cases) do times[case[1]] = timing.seconds(case[2], calls) end
        for _, case in ipairs(cases) do
            net[case[1]][run] = (times[case[1]] - times.empty) / calls * 1e9
        end
        if afterRound then afterRound() end
    end
    return net
end

-- The median over the rounds of the ratio of two cases' net costs.
function timing.medianRatio(net, over, under)
    local ratios = {}
    for run = 1, #net[over] do ratios[run] = net[over][run] / net[under][run] end
    return timing.median(ratios)
end

return timing
