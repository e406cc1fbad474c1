#version 460
// The view distance in metres of the depth-buffer value at a point, limited to 0..limit.

float linearDepth(sampler2D depthTexture, vec2 coord, bool flippedY, bool reverseZ, float near, float far,
                  float limit) {
    float d = texture(depthTexture, flippedY ? vec2(coord.x, 1.0 - coord.y) : coord).r;
    float z;
    if (reverseZ) {
        // Reverse Z puts the sky at depth 0, infinitely far.
        z = d > 0.0 ? near / d : limit;
    } else {
        float ndc = 2.0 * d - 1.0;
        z = 2.0 * near * far / (far + near - ndc * (far - near));
    }
    return clamp(z, 0.0, limit);
}
