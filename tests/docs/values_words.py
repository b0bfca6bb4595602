#!/usr/bin/env python3
"""docs/values.md explains every argument and result word the binding tables may use.

  values_words.py ROOT

The words are those the binding generator knows (its ARG_WORDS and RESULT_WORDS, and the
words of the hand-bound tables, HAND_ARG_WORDS and HAND_RESULT_WORDS), and the object
words st.T, st.T!, st.T[] and st.T{}, `...` and the script function word; each must
appear on the page in backticks. A word added to the generator without a line on the page fails the check.
Prints "N passed, N failed".
"""

import importlib.util
import os
import sys

OBJECT_WORDS = ("st.T", "st.T!", "st.T[]", "st.T{}", "...", "function(words -> word)")


def generator_words(root):
    path = os.path.join(root, "stage", "scripting", "lua-bindings", "generator", "generate.py")
    spec = importlib.util.spec_from_file_location("binding_generator", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    words = set(module.ARG_WORDS) | set(module.RESULT_WORDS) | module.HAND_ARG_WORDS | module.HAND_RESULT_WORDS
    return sorted(words - {"none"})


def main(argv):
    if len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    root = os.path.abspath(argv[0])
    with open(os.path.join(root, "docs", "values.md"), encoding="utf-8") as f:
        page = f.read()
    passed = failed = 0
    for word in generator_words(root) + list(OBJECT_WORDS):
        if "`%s`" % word in page:
            passed += 1
        else:
            failed += 1
            print("FAILED docs/values.md does not explain the word `%s`" % word)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
