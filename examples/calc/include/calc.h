#ifndef CALC_H
#define CALC_H

/* Greatest common divisor of a and b (0 when both are 0). */
unsigned calc_gcd(unsigned a, unsigned b);
/* Sum of 1..n. */
unsigned long calc_triangle(unsigned n);

#endif
