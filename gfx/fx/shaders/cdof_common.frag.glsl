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

// The level of detail a draw's gradients select for a texture read across a target of the given
// size, one texel of the target a step: worked out from the sizes alone it is the same for every
// pixel, which the sampler reads faster than a level per pixel.
float levelAcross(ivec2 texels, ivec2 targetPixels) {
    vec2 footprint = vec2(texels) / vec2(targetPixels);
    return log2(max(footprint.x, footprint.y));
}
