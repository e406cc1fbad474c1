#version 460

// The smallest circle of confusion one and two steps away on both sides, the pixel itself left
// out, so that a near-plane value (the most negative) spreads over its neighbours.
float tileMinimum(sampler2D coc, vec2 coord, vec2 step) {
    float smallest = 10.0;
    for (int i = 1; i <= 2; ++i) {
        smallest = min(smallest, texture(coc, coord + step * float(i)).r);
        smallest = min(smallest, texture(coc, coord - step * float(i)).r);
    }
    return smallest;
}
