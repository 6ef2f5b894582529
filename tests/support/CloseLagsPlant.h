#pragma once
// A plant of the tests of poles and step responses.
#include "TransferFunctionOf.h"

// Eight lags near 0.1 s a per cent apart beside one of 10 s: refining once
// threw one of the close poles far from every root.
inline TransferFunction EightCloseLagsBesideASlowOne()
{
    return Tf({1},
              {0x1.0000000000000p+0, 0x1.59a6866c1a8d3p+3, 0x1.0980111a36c1fp+3, 0x1.6f0685ca86e95p+1,
               0x1.24082b6800ee7p-1, 0x1.234dfcfb98975p-4, 0x1.747da9ac18a9ap-8, 0x1.29f131d0f74b5p-12,
               0x1.1080bada00595p-17, 0x1.b45137cbde6dcp-24},
              0x1.25ee62b2b78dfp-3);
}
