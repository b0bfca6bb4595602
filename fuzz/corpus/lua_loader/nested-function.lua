return function() return ("x"):rep(3) .. [=[a]]b]=] end
