// The row-kernel variants that tests run over.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/output/row_kernels.h"

namespace kovalmo::testing {

// A null pointer means the variant is not available and is left out, so the list can be empty.
inline std::vector<const RowKernels*> SimdVariants() {
  std::vector<const RowKernels*> variants;
  if (const RowKernels* sse2 = Sse2RowKernels()) variants.push_back(sse2);
  if (const RowKernels* avx2 = Avx2RowKernels()) variants.push_back(avx2);
  return variants;
}

// The portable kernels come first, so this list has at least one entry.
inline std::vector<const RowKernels*> AllVariants() {
  std::vector<const RowKernels*> variants{&PortableRowKernels()};
  for (const RowKernels* simd : SimdVariants()) variants.push_back(simd);
  return variants;
}

// The kernel's name becomes part of the test name, so it must be unique and alphanumeric.
inline std::string KernelName(const ::testing::TestParamInfo<const RowKernels*>& param) {
  return param.param->name;
}

}  // namespace kovalmo::testing
