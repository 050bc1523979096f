/*
 * Uses the closed form: for n = 4, 4 * 5 / 2 gives 10.
 */
#include "calc.h"

unsigned long calc_triangle(unsigned n)
{
    return (unsigned long)n * (n + 1) / 2;
}
