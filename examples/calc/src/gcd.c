/*
 * Euclid's algorithm: (12, 18) becomes (18, 12), (12, 6), (6, 0), giving 6.
 */
#include "calc.h"

unsigned calc_gcd(unsigned a, unsigned b)
{
    while (b != 0) {
        unsigned r = a % b;
        a = b;
        b = r;
    }
    return a;
}
