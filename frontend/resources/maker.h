// The maker's web address and the rights holder, one constant each. The
// version resource, the form description (Label2's caption, filled in at build
// time) and the tests all take them from here.
#pragma once

// A host name without a scheme, under a domain reserved for examples.
#define SONDREL_MAKER_HOST "www.sondrel.example"
#define SONDREL_RIGHTS_HOLDER "The Sondrel authors"
