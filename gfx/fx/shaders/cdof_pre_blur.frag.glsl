#version 460

float luma(vec3 colour);
float sampleWeight(float s, float d);
vec2 ringPoint(int k, int points);

in vec2 vTexCoord;
flat in int vRingCount;
flat in float vFarBlurPixels;
flat in float vNearBlurPixels;

out vec4 oColor;

uniform vec2 uPixelSize;
uniform sampler2D uColorTexture;
uniform sampler2D uCoCTexture;
uniform float uNearPlaneMaxBlur = 1.0;
uniform float uFarPlaneMaxBlur = 2.0;

// A small disc blur that mixes near-plane and far-plane pixels only with their own kind; the
// luma goes to alpha.
void main() {
    float radiusFactor = 1.0 / float(max(vRingCount, 1));
    int firstRingPoints = max(vRingCount - 3, 2);
    int rings = max(vRingCount - 2, 1);

    vec3 f = texture(uColorTexture, vTexCoord).rgb;
    float r = texture(uCoCTexture, vTexCoord).r * radiusFactor;
    float a = abs(r);
    bool near = r < 0.0;
    float blurFactor = near ? uNearPlaneMaxBlur : uFarPlaneMaxBlur;

    vec4 sum = a == 0.0 ? vec4(f, 1.0) : vec4(f * a, a);
    vec2 radiusStep = uPixelSize * (near ? vNearBlurPixels : vFarBlurPixels) * a /
                      float((rings - 1) + (rings == 1 ? 1 : 0));
    float distancePerRing = r * blurFactor / float(rings);

    vec2 ringRadius = radiusStep;
    int points = firstRingPoints;
    for (int i = 0; i < rings; ++i) {
        float ringDistance = distancePerRing * float(i);
        for (int k = 1; k <= points; ++k) {
            vec2 tap = vTexCoord + ringPoint(k, points) * ringRadius;
            float s = texture(uCoCTexture, tap).r * radiusFactor;
            float sameKind = (near ? s <= 0.0 : s > 0.0) ? 1.0 : 0.0;
            float w = sampleWeight(abs(s) * blurFactor, ringDistance) * sameKind * a;
            sum += vec4(texture(uColorTexture, tap).rgb * w, w);
        }
        points += firstRingPoints;
        ringRadius += radiusStep;
    }
    vec3 colour = sum.rgb / sum.a;
    oColor = vec4(colour, luma(colour));
}
