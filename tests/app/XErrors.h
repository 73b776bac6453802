#pragma once

namespace app_test
{
// Lets the tests' windows live with X errors as the application's do.
void ignoreXErrors();
} // namespace app_test
