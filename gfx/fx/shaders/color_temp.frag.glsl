#version 460

in vec2 pTexCoords;
out vec4 oFragment;

uniform sampler2D uColorTexture;
uniform float uTemp = 0.0;
uniform float uTempStrength = 1.0;

// Fitted curve per channel: clamp(A / (T + B) + C, 0, 1), one set at or below 6500 K, one above.
const vec3 cWarmA = vec3(0.0, -2902.1955373783176, -8257.7997278925690);
const vec3 cWarmB = vec3(0.0, 1669.5803561666639, 2575.2827530017594);
const vec3 cWarmC = vec3(1.0, 1.3302673723350029, 1.8993753891711275);
const vec3 cCoolA = vec3(1745.0425298314172, 1216.6168361476490, -8257.7997278925690);
const vec3 cCoolB = vec3(-2666.3474220535695, -2173.1012343082230, 2575.2827530017594);
const vec3 cCoolC = vec3(0.55995389139931482, 0.70381203140554553, 1.8993753891711275);

vec3 colorTemperatureToRGB(float temperature) {
    float clamped = clamp(temperature, 1000.0, 40000.0);
    bool warm = temperature <= 6500.0;
    vec3 a = warm ? cWarmA : cCoolA;
    vec3 b = warm ? cWarmB : cCoolB;
    vec3 c = warm ? cWarmC : cCoolC;
    vec3 multiplier = clamp(a / (vec3(clamped) + b) + c, 0.0, 1.0);
    float s = clamp((1000.0 - temperature) / 1000.0, 0.0, 1.0);
    return mix(multiplier, vec3(1.0), s * s * (3.0 - 2.0 * s));
}

float luminance(vec3 color) { return dot(color, vec3(0.2126, 0.7152, 0.0722)); }

vec3 colorTempPass(vec3 color) {
    // -1..0 spans 1000..6550 K, 0..1 spans 6550..40000 K.
    float temperature = 6550.0 + uTemp * (uTemp < 0.0 ? 5550.0 : 33450.0);
    vec3 mixed = color + (color * colorTemperatureToRGB(temperature) - color) * uTempStrength;
    return mixed * luminance(color) / max(luminance(mixed), 0.00001);
}

void main() {
    oFragment = vec4(colorTempPass(texture(uColorTexture, pTexCoords).rgb), 1.0);
}
