#version 460

float luma(vec3 colour);

const float smoothingOffsets[6] = float[](0.0, 1.4584295168, 3.40398480678, 5.3518057801, 7.302940716, 9.2581597095);
const float smoothingWeights[6] = float[](0.13298, 0.23227575, 0.1353261595, 0.0511557427, 0.01253922, 0.0019913644);

// One direction of a Gaussian over the blurred pixels only: in-focus taps lend the pixel's own
// colour, and in-focus, dark or unsmoothed pixels pass unchanged.
vec4 directionalSmoothing(sampler2D source, sampler2D coc, vec2 t, vec2 direction, float smoothing) {
#ifdef WITHOUT_SMOOTHING
    // The program for an amount below 0.01, where every pixel passes unchanged.
    return texture(source, t);
#endif
    vec4 f = texture(source, t);
    vec4 own = f;
    if (abs(texture(coc, t).r) < 0.2 || smoothing < 0.01 || luma(f.rgb) < 0.3) {
        return f;
    }
    f.rgb *= smoothingWeights[0];
    vec2 stepVector = direction * smoothing;
    for (int i = 1; i < 6; ++i) {
        vec2 d = stepVector * smoothingOffsets[i];
        float w = smoothingWeights[i];
        for (int side = 0; side < 2; ++side) {
            vec2 tap = side == 0 ? t + d : t - d;
            float sharpTap = abs(texture(coc, tap).r) < 0.2 ? 1.0 : 0.0;
            f.rgb += own.rgb * sharpTap * w + texture(source, tap).rgb * (1.0 - sharpTap) * w;
        }
    }
    return clamp(f, 0.0, 1.0);
}
