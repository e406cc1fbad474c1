#version 460
// Helpers of the depth-of-field programs, put before the program's own source.

float saturate(float v) {
    return clamp(v, 0.0, 1.0);
}

vec3 saturate(vec3 v) {
    return clamp(v, 0.0, 1.0);
}

float luma(vec3 colour) {
    return dot(colour, vec3(0.3, 0.59, 0.11));
}
